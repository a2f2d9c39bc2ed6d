// Reading DOOR32.SYS, DOOR.SYS or DORINFO<n>.DEF into the session. The file is the BBS's and
// comes from anywhere, so nothing in it is trusted: it is read whole into a
// bounded buffer, split into lines that are counted and measured, every
// number is checked and kept inside its field's range, every text cut at
// its field's capacity, and the session changes only once the whole file
// has passed.
#include "kit/session/dropfile_session.h"

#include "kit/base/byte_image.h"
#include "kit/base/session_state.h"
#include "kit/base/utilities.h"
#include "kit/output/output_path.h"
#include "kit/session/command_line.h"
#include "kit/session/door_sys_lines.h"
#include "kit/session/line_argument.h"
#include "kit/session/node_files.h"
#include "kit/session/startup_failure.h"
#include "platform/caller_line.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/runtime.h"

ShortString<30> DropfileAlias = {0, {}};
Text DropfilePath = {0, {}};

namespace {

// The largest dropfile read: far more than 52 lines of a BBS's fields.
const uint16_t kMaxDropfileBytes = 8192;
const uint8_t kMaxLines = 52;
const uint8_t kDoor32Lines = 11;
const uint8_t kDorinfoLines = 12;  // a 13th, -1, asks for the FOSSIL
const uint8_t kFossilLine = 13;
const char kCtrlZ = 26;

// What a field of the dropfile is written into.
enum class Target : uint8_t {
  Record,       // the field of the node record the row names (a number kept inside its type's range)
  Config,       // the field of the node configuration the row names
  Alias,        // DropfileAlias
  MinutesLeft,  // TimeLeft and MinutesLeft
  Node,         // NodeNumber and Node
  Speed,        // BaudRate, and PortSpeed in hundreds
  Emulation,    // DOOR32.SYS: 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 Max Graphics
  Graphics,     // DOOR.SYS: GR for ANSI, NG or 7E without
  CommType,     // DOOR32.SYS: 0 local, 1 serial, 2 telnet socket
  CommHandle,   // DOOR32.SYS: port number or socket descriptor
  ComPort,      // DOOR.SYS: COM<n>:, COM0: local
  DorinfoPort,  // DORINFO.DEF: COM<n>, COM0 local
  RateLine,     // DORINFO.DEF: "<rate> BAUD,N,8,1", the speed as Speed
  RecordName,   // DORINFO.DEF: a first name and, on the next line, a last name, into the record's field
  ConfigName,   // the same into the configuration's field
};

struct FieldRow {
  uint8_t line;  // 1-based
  Target target;
  FieldPlace field;  // Record and Config rows: where the value goes
};

const FieldRow kDoor32Fields[] = {
    {1, Target::CommType, {}},
    {2, Target::CommHandle, {}},
    {3, Target::Speed, {}},
    {5, Target::Record, PlaceOf(NodeRecordLayout::UserRecordNumber)},
    {6, Target::Record, PlaceOf(NodeRecordLayout::UserName)},
    {7, Target::Alias, {}},
    {8, Target::Record, PlaceOf(NodeRecordLayout::SecurityLevel)},
    {9, Target::MinutesLeft, {}},
    {10, Target::Emulation, {}},
    {11, Target::Node, {}},
};

// DORINFO.DEF names no node: a DORINFO<n>.DEF's name does.
const FieldRow kDorinfoFields[] = {
    {1, Target::Config, PlaceOf(NodeConfigLayout::BoardName)},
    {2, Target::ConfigName, PlaceOf(NodeConfigLayout::SysopName)},
    {4, Target::DorinfoPort, {}},
    {5, Target::RateLine, {}},
    {7, Target::RecordName, PlaceOf(NodeRecordLayout::UserName)},
    {9, Target::Record, PlaceOf(NodeRecordLayout::UserLocation)},
    {10, Target::Emulation, {}},  // 0 ASCII, 1 ANSI, 2 ANSI with colour, 3 Avatar
    {11, Target::Record, PlaceOf(NodeRecordLayout::SecurityLevel)},
    {12, Target::MinutesLeft, {}},
};

struct Format {
  const char* name;
  uint8_t lines;
  const FieldRow* fields;
  uint8_t fieldCount;
};
const Format kDoor32Sys = {"DOOR32.SYS", kDoor32Lines, kDoor32Fields,
                           sizeof kDoor32Fields / sizeof kDoor32Fields[0]};
const Format kDorinfoDef = {"DORINFO.DEF", kDorinfoLines, kDorinfoFields,
                            sizeof kDorinfoFields / sizeof kDorinfoFields[0]};

// DOOR32.SYS comm types.
enum : int32_t { kCommLocal = 0, kCommSerial = 1, kCommTelnet = 2 };
// Port numbers count from 0 (COM1), as the node configuration's do.
const int32_t kHighestPort = 7;
const uint8_t kUartDriver = 1;
const uint8_t kFossilDriver = 3;

struct Lines {
  TextView line[kMaxLines];
  uint8_t count;    // lines found, at most kMaxLines
  uint8_t tooLong;  // the first line over 255 characters (1-based), 0 for none
};

// The caller's line as the dropfile gives it, for the port start-up.
struct CallerLine {
  int32_t commType;
  int32_t handle;
};
// No line: a local session, at program start and after every reset.
const CallerLine kLocalCallerLine = {kCommLocal, 0};
CallerLine DropfileLine = kLocalCallerLine;
// DORINFO.DEF's 13th line: the port through the FOSSIL driver.
bool DropfileFossil = false;

const uint16_t kMaxPathLength = 255;
bool DropfilePathTooLong = false;

void SplitLines(const char* bytes, uint16_t length, Lines& lines) {
  lines.count = 0;
  lines.tooLong = 0;
  // Positions in 32 bits: the end of a 65535-byte text is one past 16.
  uint32_t start = 0;
  uint32_t end = 0;
  // Ctrl-Z ends a DOS text file; CR LF and LF both end a line.
  while (end < length && bytes[end] != kCtrlZ) ++end;
  for (uint32_t i = 0; i <= end && lines.count < kMaxLines; ++i) {
    if (i < end && bytes[i] != '\n') continue;
    if (i == end && start == end) break;  // nothing after the last line end
    uint32_t stop = i;
    if (stop > start && bytes[stop - 1] == '\r') --stop;
    uint32_t size = stop - start;
    if (size > 255 && lines.tooLong == 0) lines.tooLong = static_cast<uint8_t>(lines.count + 1);
    lines.line[lines.count++] = TextView{bytes + start, static_cast<uint8_t>(size > 255 ? 255 : size)};
    start = i + 1;
  }
}

TextView Trimmed(TextView text) {
  while (text.length > 0 && text.chars[0] == ' ') text = SubView(text, 1);
  while (text.length > 0 && text.chars[text.length - 1] == ' ') --text.length;
  return text;
}

// The magnitude a number saturates at: more than any field holds, and every
// field clamps what it is given.
const int32_t kLargestNumber = 999999999;

// A decimal number with an optional sign, nothing else but spaces around
// it. Any count of digits is one (leading zeros, a BBS's huge total), its
// magnitude held at kLargestNumber.
bool ParseNumber(TextView text, int32_t& value) {
  text = Trimmed(text);
  bool negative = text.length > 0 && text.chars[0] == '-';
  if (text.length > 0 && (text.chars[0] == '-' || text.chars[0] == '+')) text = SubView(text, 1);
  if (text.length == 0) return false;
  int32_t result = 0;
  for (uint8_t i = 0; i < text.length; ++i) {
    char ch = text.chars[i];
    if (ch < '0' || ch > '9') return false;
    result = result <= kLargestNumber / 10 ? result * 10 + (ch - '0') : kLargestNumber;
  }
  value = negative ? -result : result;
  return true;
}

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
  return value < low ? low : (value > high ? high : value);
}

bool UpperEquals(TextView text, const char* literal) { return TextEquals(UpperText(text), View(literal)); }

// "COM<n>:" (DOOR.SYS line 1), or "COM<n>" without the colon (DORINFO.DEF
// line 4): n, or false when the line is not of that form.
bool ParseComPort(TextView text, int32_t& number, bool colon = true) {
  text = Trimmed(text);
  uint8_t end = colon ? 1 : 0;
  if (text.length < 4 + end || !UpperEquals(SubView(text, 0, 3), "COM") ||
      (colon && text.chars[text.length - 1] != ':'))
    return false;
  return ParseNumber(SubView(text, 3, static_cast<uint8_t>(text.length - 3 - end)), number) && number >= 0;
}

// The number a field's line holds: the whole line, but for DORINFO.DEF's
// rate line only what comes before its first blank.
TextView NumberOf(const FieldRow& row, TextView text) {
  if (row.target != Target::RateLine) return text;
  text = Trimmed(text);
  uint8_t length = 0;
  while (length < text.length && text.chars[length] != ' ') ++length;
  return SubView(text, 0, length);
}

// A file named DORINFO.DEF, or DORINFO<n>.DEF (n, the node, in `node`).
bool NamedDorinfo(TextView path, int32_t& node) {
  uint8_t start = path.length;
  while (start > 0 && path.chars[start - 1] != '/' && path.chars[start - 1] != '\\' &&
         path.chars[start - 1] != ':')
    --start;
  TextView name = SubView(path, start);
  if (name.length < 11 || !UpperEquals(SubView(name, 0, 7), "DORINFO") ||
      !UpperEquals(SubView(name, static_cast<uint8_t>(name.length - 4)), ".DEF"))
    return false;
  node = 0;
  TextView digits = SubView(name, 7, static_cast<uint8_t>(name.length - 11));
  return digits.length == 0 || ParseNumber(digits, node);
}

// DORINFO.DEF by its content: "COM<n>" on line 4, the rate and "BAUD" on
// line 5 (DOOR32.SYS has the BBS's name on line 4, DOOR.SYS "COM<n>:" on
// line 1).
bool LooksLikeDorinfo(const Lines& lines) {
  int32_t unused = 0;
  if (lines.count < kDorinfoLines || !ParseComPort(lines.line[3], unused, false)) return false;
  TextView rate = lines.line[4];
  for (uint8_t i = 0; i + 4 <= rate.length; ++i)
    if (UpperEquals(SubView(rate, i, 4), "BAUD")) return true;
  return false;
}

bool IsNumeric(const FieldRow& row) {
  if (row.target == Target::Record || row.target == Target::Config) return !IsTextField(row.field.Type);
  return row.target != Target::Alias && row.target != Target::Graphics && row.target != Target::ComPort &&
         row.target != Target::RecordName && row.target != Target::ConfigName;
}

// A first and a last name as one: "First Last", or the first alone.
Text FullName(TextView first, TextView last) {
  Text name;
  name.Assign(Trimmed(first));
  last = Trimmed(last);
  if (last.length != 0) {
    name.Append(' ');
    name.Append(last);
  }
  return name;
}

// A field of an image from the dropfile's text, a number kept inside the
// field's range.
void SetImageField(uint8_t* image, const FieldPlace& field, TextView text, int32_t number) {
  switch (field.Type) {
    case FieldType::String:
    case FieldType::Date:
      SetImageString(image, field.Offset, field.Capacity, Trimmed(text));
      break;
    case FieldType::U8:
    case FieldType::Flag:
      image[field.Offset] = static_cast<uint8_t>(Clamp(number, 0, 255));
      break;
    case FieldType::U16:
      SetImageU16(image, field.Offset, static_cast<uint16_t>(Clamp(number, 0, 65535)));
      break;
    case FieldType::S16:
      SetImageU16(image, field.Offset, static_cast<uint16_t>(Clamp(number, -32768, 32767)));
      break;
    case FieldType::S32:
      SetImageS32(image, field.Offset, number);
      break;
  }
}

// Writes one field into the session. Numbers have been checked already.
void Apply(const FieldRow& row, const Lines& lines) {
  TextView text = lines.line[row.line - 1];
  int32_t number = 0;
  if (IsNumeric(row)) ParseNumber(NumberOf(row, text), number);
  uint8_t* record = NodeRecord.Bytes;
  switch (row.target) {
    case Target::Record:
      SetImageField(record, row.field, text, number);
      break;
    case Target::Config:
      SetImageField(NodeConfig.Bytes, row.field, text, number);
      break;
    case Target::Alias:
      DropfileAlias.Assign(Trimmed(text));
      break;
    case Target::MinutesLeft:
      MinutesLeft = static_cast<int16_t>(Clamp(number, -32768, 32767));
      SetImageU16(record, NodeRecordLayout::TimeLeft.Offset, static_cast<uint16_t>(MinutesLeft));
      break;
    case Target::Node:
      Node = static_cast<uint8_t>(Clamp(number, 0, 255));
      record[NodeRecordLayout::NodeNumber.Offset] = Node;
      break;
    case Target::RecordName:
    case Target::ConfigName:
      SetImageString(row.target == Target::RecordName ? record : NodeConfig.Bytes, row.field.Offset,
                     row.field.Capacity, FullName(text, lines.line[row.line]));
      break;
    case Target::Speed:
    case Target::RateLine:
      SetImageS32(record, NodeRecordLayout::BaudRate.Offset, Clamp(number, 0, kLargestNumber));
      SetImageU16(NodeConfig.Bytes, NodeConfigLayout::PortSpeed.Offset,
                  static_cast<uint16_t>(Clamp(number / 100, 0, 65535)));
      break;
    case Target::Emulation:
      record[NodeRecordLayout::AnsiEnabled.Offset] = number >= 1 ? 1 : 0;
      break;
    case Target::Graphics:
      record[NodeRecordLayout::AnsiEnabled.Offset] = UpperEquals(Trimmed(text), "GR") ? 1 : 0;
      break;
    case Target::CommType:
      DropfileLine.commType = number;
      record[NodeRecordLayout::LocalSession.Offset] = number == kCommLocal ? 1 : 0;
      break;
    case Target::CommHandle:
      DropfileLine.handle = number;
      break;
    case Target::ComPort:
    case Target::DorinfoPort: {
      ParseComPort(text, number, row.target == Target::ComPort);
      DropfileLine.commType = number == 0 ? kCommLocal : kCommSerial;
      DropfileLine.handle = number - 1;
      record[NodeRecordLayout::LocalSession.Offset] = number == 0 ? 1 : 0;
      break;
    }
  }
}

// The target of a DOOR.SYS line a door takes: a Record or RecordDate row's
// field, or what the line's value says.
Target TargetOf(const DoorSysLine& line) {
  if (line.read == DoorSysRead::Alias) return Target::Alias;
  switch (line.value) {
    case DoorSysValue::Config:
      return Target::Config;
    case DoorSysValue::ComPort:
      return Target::ComPort;
    case DoorSysValue::BitRate:
      return Target::Speed;
    case DoorSysValue::Node:
      return Target::Node;
    case DoorSysValue::MinutesLeft:
      return Target::MinutesLeft;
    case DoorSysValue::Graphics:
      return Target::Graphics;
    default:
      return Target::Record;
  }
}

// The rows of the DOOR.SYS lines a door takes, from the table of its lines.
uint8_t DoorSysFields(FieldRow (&rows)[kDoorSysLineCount]) {
  uint8_t count = 0;
  for (const DoorSysLine& line : kDoorSysLines)
    if (line.read != DoorSysRead::Skipped) rows[count++] = FieldRow{line.number, TargetOf(line), line.field};
  return count;
}

void Reason(Text& reason, const Format& format, uint8_t line, const char* what) {
  reason.Assign(format.name);
  reason.Append(" line ");
  reason.Append(IntToText(line, 0));
  reason.Append(what);
}

// Why a telnet socket handle cannot serve, by AttachTelnetSocket's result.
const char* const kSocketRefusals[] = {
    "",
    "The BBS passed none.",
    "No such descriptor is open.",
    "No descriptor has that number.",
    "It is no socket.",
    "It is no stream socket.",
    "It is a listening socket.",
    "No caller is connected to it.",
    "This machine has no sockets.",
};
const char kWhatServes[] = "A line that serves: GANTRY_COM1=stdio, -P<line>, or a connected socket.";

// The port PrepareLine found for the caller, which a report of a failure
// opens; the dropfile's own line when it could be read.
uint8_t ReportPort = 0;

// Port start-up opens port PortNumber through CommDriver: the dropfile's
// port through the UART driver, or the socket put behind COM1. A line named
// with -P goes behind that port instead, at port start-up.
bool PrepareLine(Text& reason, Text& advice) {
  if (DropfileLine.commType == kCommLocal) return true;
  int32_t port = DropfileLine.handle;
  if (DropfileLine.commType == kCommTelnet) {
    port = 0;
    uint8_t result = platform::kSocketAttached;
    if (LineArgument.length == 0) result = platform::AttachTelnetSocket(0, DropfileLine.handle);
    if (result != platform::kSocketAttached) {
      reason.Assign("The dropfile's telnet socket ");
      reason.Append(IntToText(DropfileLine.handle, 0));
      reason.Append(" cannot be used as this door's line.");
      advice.Assign(result < sizeof kSocketRefusals / sizeof kSocketRefusals[0] ? kSocketRefusals[result]
                                                                                : "");
      advice.Append("\r\n");
      advice.Append(kWhatServes);
      return false;
    }
  } else if (DropfileLine.commType != kCommSerial || port < 0 || port > kHighestPort) {
    port = 0;
  }
  ReportPort = static_cast<uint8_t>(port);
  SetImageU16(NodeConfig.Bytes, NodeConfigLayout::PortNumber.Offset, static_cast<uint16_t>(port));
  NodeConfig.Bytes[NodeConfigLayout::CommDriver.Offset] = DropfileFossil ? kFossilDriver : kUartDriver;
  return true;
}

[[noreturn]] void StopWithReason(TextView reason, TextView advice = View("")) {
  StopStartup(reason, advice, ReportPort);
}

}  // namespace

bool TakeDropfile(const char* bytes, uint16_t length, Text& reason, TextView path) {
  Lines lines;
  SplitLines(bytes, length, lines);
  int32_t unused = 0;
  FieldRow doorSysRows[kDoorSysLineCount];
  const Format doorSys = {"DOOR.SYS", kDoorSysLineCount, doorSysRows, DoorSysFields(doorSysRows)};
  int32_t dorinfoNode = 0;
  bool dorinfo = NamedDorinfo(path, dorinfoNode) || LooksLikeDorinfo(lines);
  const Format& format = dorinfo                                                  ? kDorinfoDef
                         : lines.count > 0 && ParseComPort(lines.line[0], unused) ? doorSys
                                                                                  : kDoor32Sys;
  if (lines.count < format.lines) {
    reason.Assign(format.name);
    reason.Append(" is short: it has ");
    reason.Append(IntToText(lines.count, 0));
    reason.Append(" of its ");
    reason.Append(IntToText(format.lines, 0));
    reason.Append(" lines.");
    return false;
  }
  if (lines.tooLong != 0 && lines.tooLong <= format.lines) {
    Reason(reason, format, lines.tooLong, " is too long.");
    return false;
  }
  for (uint8_t i = 0; i < format.fieldCount; ++i) {
    const FieldRow& row = format.fields[i];
    int32_t number = 0;
    TextView text = lines.line[row.line - 1];
    bool valid = row.target == Target::DorinfoPort
                     ? ParseComPort(text, number, false)
                     : !IsNumeric(row) || ParseNumber(NumberOf(row, text), number);
    if (!valid) {
      Reason(reason, format, row.line, " is not a number.");
      return false;
    }
  }

  ClearImage(NodeRecord.Bytes, NodeRecordLayout::kSize);
  ClearImage(NodeConfig.Bytes, NodeConfigLayout::kSize);
  DropfileAlias.Clear();
  DropfileLine = kLocalCallerLine;
  DropfileFossil = false;
  for (uint8_t i = 0; i < format.fieldCount; ++i) Apply(format.fields[i], lines);
  if (dorinfo) {
    Node = static_cast<uint8_t>(Clamp(dorinfoNode, 0, 255));
    NodeRecord.Bytes[NodeRecordLayout::NodeNumber.Offset] = Node;
    DropfileFossil =
        lines.count >= kFossilLine && TextEquals(Trimmed(lines.line[kFossilLine - 1]), View("-1"));
  }
  AnsiOn = NodeRecord.AnsiEnabled();
  LocalMode = NodeRecord.LocalSession();
  TimeLimitOn = true;
  SessionStart = platform::GetTime();
  // The session has its values; the images stand for node files that were
  // read, but they are the dropfile's and go back to no file.
  NodeRecordRead = true;
  NodeConfigRead = true;
  SessionFromDropfile = true;
  return true;
}

void TakeDropfileArgument() {
  DoorSwitchHelpLine = " -F  Dropfile path switch (DOOR32.SYS, DOOR.SYS or DORINFO<n>.DEF)";
  // One character more than a path may have, so a longer one shows.
  char path[kMaxPathLength + 1];
  uint16_t length = 0;
  if (!FindSwitchValue('F', path, sizeof path, &length)) return;
  // A cut name would be another file: an overlong one names none.
  DropfilePathTooLong = length > kMaxPathLength;
  DropfilePath.Assign(TextView{path, static_cast<uint8_t>(DropfilePathTooLong ? 0 : length)});
  SessionFilesReader = ReadDropfileSession;
}

void ReadDropfileSession() {
  Text reason;
  if (DropfilePathTooLong) StopWithReason(View("The dropfile's path is longer than 255 characters."));
  platform::FileHandle handle = 0;
  if (platform::DosOpen(DropfilePath.chars, DropfilePath.length,
                        platform::kAccessRead | platform::kShareDenyNone, &handle) != 0) {
    reason.Assign("No dropfile: ");
    reason.Append(DropfilePath);
    StopWithReason(reason);
  }
  void* block = nullptr;
  if (!AllocBlock(block, kMaxDropfileBytes + 1)) {
    platform::DosClose(handle);
    StopWithReason(View("Not enough memory to read the dropfile."));
  }
  char* bytes = static_cast<char*>(block);
  uint16_t length = 0;
  uint16_t result = platform::DosRead(handle, bytes, kMaxDropfileBytes + 1, &length);
  platform::DosClose(handle);
  bool taken = false;
  if (result != 0)
    reason.Assign("The dropfile cannot be read.");
  else if (length > kMaxDropfileBytes)
    reason.Assign("The dropfile is too long to be DOOR32.SYS or DOOR.SYS.");
  else
    taken = TakeDropfile(bytes, length, reason, DropfilePath);
  FreeBlock(block, kMaxDropfileBytes + 1);
  Text advice;
  advice.Clear();
  if (!taken || !PrepareLine(reason, advice)) {
    // Nothing of a damaged dropfile is kept, nor written anywhere.
    NodeRecordRead = false;
    NodeConfigRead = false;
    StopWithReason(reason, advice);
  }
}

void ResetDropfileSession() {
  DropfileAlias.Clear();
  DropfilePath.Clear();
  DropfilePathTooLong = false;
  DropfileLine = kLocalCallerLine;
  DropfileFossil = false;
  ReportPort = 0;
  SessionFilesReader = ReadNodeFiles;
}
