// The modem record: the defaults for talking to a Hayes-compatible modem on
// an open port (command prefix and terminator, S-registers, waits, and the
// three Hayes tables). Port start-up creates one for the kit's port; nothing
// in the kit reads it afterwards.
#pragma once
#include "kit/base/short_string.h"
#include "kit/comm/driver_table.h"

struct SRegister {
  uint8_t Minimum;
  uint8_t Maximum;
  uint8_t Value;
};

// One of the Hayes tables and the size of its area.
struct HayesTableRef {
  const uint8_t* Table;
  uint16_t Capacity;
};

enum : uint8_t { kSRegisterCount = 13 };

struct ModemRecord {
  PortRecord* Port;
  ShortString<255> Text;
  uint8_t TextState;                      // 0
  SRegister SRegisters[kSRegisterCount];  // S0 .. S12
  // Settings whose use is left to a door that talks to the modem: 1, 40, 1,
  // CR, CR, LF and '/' at creation.
  uint8_t Settings[7];
  uint16_t ShortWait;  // in BIOS ticks (18.2 a second): 10 seconds
  uint16_t LongWait;   // 60 seconds
  uint16_t Retries;    // 2
  uint8_t Flags;       // 0
  ShortString<10> Prefix;
  uint8_t Terminator;
  uint16_t ReplyWord;  // 0
  uint8_t ReplyByte1;  // 0
  uint8_t ReplyByte2;  // 0
  HayesTableRef Commands;
  HayesTableRef Responses;
  HayesTableRef Codes;
  uint32_t UserData;  // 0
};

// The kit's modem record, empty until port start-up creates it.
extern ModemRecord* KitModem;

// Allocates and fills a modem record for `port`. Out of memory reports 8
// through the driver table's ReportError with that port and leaves `modem`
// empty.
void CreateModemRecord(ModemRecord*& modem, PortRecord* port);
