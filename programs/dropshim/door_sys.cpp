// DOOR.SYS, the 52-line dropfile, from the node images and the session state.
#include "programs/dropshim/door_sys.h"

#include "kit/base/session_state.h"
#include "kit/base/utilities.h"
#include "kit/output/conference.h"
#include "kit/output/output_path.h"
#include "kit/session/door_sys_lines.h"
#include "kit/session/node_files.h"
#include "platform/clock.h"
#include "programs/common/dropfile_writer.h"

namespace {

// Products are taken in 32 bits, wrapping as the 32-bit arithmetic of the
// DOS target does, never overflowing into undefined behaviour.
int32_t Times(int32_t value, int32_t factor) {
  return static_cast<int32_t>(static_cast<uint32_t>(value) * static_cast<uint32_t>(factor));
}

// A stored MM/DD/YY date with dashes: characters 1-2, 4-5 and 7-8; the
// stored separators are not copied.
Text DashedDate(TextView date) {
  Text text;
  text.Append(SubView(date, 0, 2));
  text.Append('-');
  text.Append(SubView(date, 3, 2));
  text.Append('-');
  text.Append(SubView(date, 6, 2));
  return text;
}

Text ComPortLine() {
  Text text;
  if (LocalMode) {
    text.Assign("COM0:");
  } else {
    text.Assign("COM");
    text.Append(IntToText(NodeRecord.ComPortNumber(), 0));
    text.Append(':');
  }
  return text;
}

// The time of this call as HH:MM, both with two digits (09:05): readers of
// this line take it by fixed columns.
Text TimeOfCallLine() {
  platform::DosTime now = platform::GetTime();
  Text text = TwoDigitText(now.hour);
  text.Append(':');
  text.Append(TwoDigitText(now.minute));
  return text;
}

void WriteLine(const DoorSysLine& line) {
  const uint8_t* record = NodeRecord.Bytes;
  switch (line.value) {
    case DoorSysValue::Fixed:
      WriteDropfileLine(line.text);
      break;
    case DoorSysValue::Record:
    case DoorSysValue::Config: {
      const uint8_t* image = line.value == DoorSysValue::Record ? record : NodeConfig.Bytes;
      if (IsTextField(line.field.Type))
        WriteDropfileLine(ImageString(image, line.field.Offset, line.field.Capacity));
      else
        WriteDropfileNumber(ImageNumber(image, line.field));
      break;
    }
    case DoorSysValue::RecordDate:
      WriteDropfileLine(DashedDate(ImageString(record, line.field.Offset, line.field.Capacity)));
      break;
    case DoorSysValue::ComPort:
      WriteDropfileLine(ComPortLine());
      break;
    case DoorSysValue::BitRate:
      WriteDropfileNumber(Times(NodeConfig.PortSpeed(), 100));
      break;
    case DoorSysValue::Node:
      WriteDropfileNumber(NodeRecord.NodeNumber());
      break;
    case DoorSysValue::DteRate:
      WriteDropfileNumber(Times(NodeRecord.DteRateTens(), 10));
      break;
    case DoorSysValue::SecondsLeft:
      WriteDropfileNumber(Times(MinutesLeft, 60));
      break;
    case DoorSysValue::MinutesLeft:
      WriteDropfileNumber(MinutesLeft);
      break;
    case DoorSysValue::Graphics:
      WriteDropfileLine(DetectAnsi() ? "GR" : "NG");
      break;
    case DoorSysValue::HomeDirectory:
      WriteDropfileLine(HomeDir);
      break;
    case DoorSysValue::MessageBase:
      WriteDropfileLine(MessageBasePath);
      break;
    case DoorSysValue::TimeOfCall:
      WriteDropfileLine(TimeOfCallLine());
      break;
  }
}

}  // namespace

void WriteDoorSys() {
  CreateDropfile("DOOR.SYS");
  for (const DoorSysLine& line : kDoorSysLines) WriteLine(line);
  CloseDropfile();
}
