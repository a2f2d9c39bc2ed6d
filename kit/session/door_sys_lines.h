// DOOR.SYS, the 52-line dropfile: what each line holds, one row a line. The
// converter writes the file from these rows and a door reading DOOR.SYS
// takes its fields from them; the README's table of the lines is checked
// against them.
#pragma once
#include "kit/base/byte_image.h"

// What a line holds.
enum class DoorSysValue : uint8_t {
  Fixed,          // the row's text, the same in every file
  Record,         // the node record's field as it is: a text, or a number
  RecordDate,     // the node record's MM/DD/YY date as MM-DD-YY
  Config,         // the node configuration's field
  ComPort,        // COM0: for a local session, else COM + ComPortNumber + :
  BitRate,        // the configuration's PortSpeed times 100
  Node,           // NodeNumber, the node
  DteRate,        // DteRateTens times 10
  SecondsLeft,    // minutes left times 60
  MinutesLeft,    // minutes left
  Graphics,       // GR when the ANSI probe answers, else NG
  HomeDirectory,  // with its closing separator
  MessageBase,    // the message-base path
  TimeOfCall,     // HH:MM, both with two digits
};

// What a door reading DOOR.SYS does with a line.
enum class DoorSysRead : uint8_t {
  Skipped,
  Taken,  // into the session as the value says (a text as written there)
  Alias,  // the caller's alias
};

struct DoorSysLine {
  uint8_t number;  // 1-based
  DoorSysValue value;
  DoorSysRead read;
  FieldPlace field;  // Record, RecordDate and Config rows
  const char* text;  // Fixed rows
};

const uint8_t kDoorSysLineCount = 52;
extern const DoorSysLine kDoorSysLines[kDoorSysLineCount];
