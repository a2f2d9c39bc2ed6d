// Reading DOOR32.SYS or DOOR.SYS into the session. The file is the BBS's and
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
const uint8_t kDoorSysLines = 52;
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
};

struct FieldRow {
  uint8_t line;  // 1-based
  Target target;
  const ImageField* field;  // Record and Config rows: where the value goes
};

const FieldRow kDoor32Fields[] = {
    {1, Target::CommType, nullptr},
    {2, Target::CommHandle, nullptr},
    {3, Target::Speed, nullptr},
    {5, Target::Record, &NodeRecordLayout::UserRecordNumber},
    {6, Target::Record, &NodeRecordLayout::UserName},
    {7, Target::Alias, nullptr},
    {8, Target::Record, &NodeRecordLayout::SecurityLevel},
    {9, Target::MinutesLeft, nullptr},
    {10, Target::Emulation, nullptr},
    {11, Target::Node, nullptr},
};

const FieldRow kDoorSysFields[] = {
    {1, Target::ComPort, nullptr},
    {2, Target::Speed, nullptr},
    {4, Target::Node, nullptr},
    {10, Target::Record, &NodeRecordLayout::UserName},
    {11, Target::Record, &NodeRecordLayout::UserLocation},
    {12, Target::Record, &NodeRecordLayout::PhoneNumber},
    {15, Target::Record, &NodeRecordLayout::SecurityLevel},
    {16, Target::Record, &NodeRecordLayout::TimesCalled},
    {17, Target::Record, &NodeRecordLayout::LastCallDate},
    {19, Target::MinutesLeft, nullptr},
    {20, Target::Graphics, nullptr},
    {21, Target::Record, &NodeRecordLayout::ScreenLines},
    {26, Target::Record, &NodeRecordLayout::UserRecordNumber},
    {28, Target::Record, &NodeRecordLayout::UploadCount},
    {29, Target::Record, &NodeRecordLayout::DownloadCount},
    {30, Target::Record, &NodeRecordLayout::DownloadedTodayK},
    {31, Target::Record, &NodeRecordLayout::DailyDownloadLimit},
    {35, Target::Config, &NodeConfigLayout::SysopName},
    {36, Target::Alias, nullptr},
    {45, Target::Record, &NodeRecordLayout::LastCallTime},
    {48, Target::Record, &NodeRecordLayout::UploadKilobytes},
    {49, Target::Record, &NodeRecordLayout::DownloadKilobytes},
    {52, Target::Record, &NodeRecordLayout::MessagesPosted},
};

struct Format {
  const char* name;
  uint8_t lines;
  const FieldRow* fields;
  uint8_t fieldCount;
};
const Format kDoor32Sys = {"DOOR32.SYS", kDoor32Lines, kDoor32Fields,
                           sizeof kDoor32Fields / sizeof kDoor32Fields[0]};
const Format kDoorSys = {"DOOR.SYS", kDoorSysLines, kDoorSysFields,
                         sizeof kDoorSysFields / sizeof kDoorSysFields[0]};

// DOOR32.SYS comm types.
enum : int32_t { kCommLocal = 0, kCommSerial = 1, kCommTelnet = 2 };
// Port numbers count from 0 (COM1), as the node configuration's do.
const int32_t kHighestPort = 7;
const uint8_t kUartDriver = 1;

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
CallerLine DropfileLine = {kCommLocal, 0};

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

// "COM<n>:" (DOOR.SYS line 1): n, or false when the line is not of that form.
bool ParseComPort(TextView text, int32_t& number) {
  text = Trimmed(text);
  if (text.length < 5 || !UpperEquals(SubView(text, 0, 3), "COM") || text.chars[text.length - 1] != ':')
    return false;
  return ParseNumber(SubView(text, 3, static_cast<uint8_t>(text.length - 4)), number) && number >= 0;
}

bool IsText(const ImageField& field) {
  return field.Type == FieldType::String || field.Type == FieldType::Date;
}

bool IsNumeric(const FieldRow& row) {
  if (row.target == Target::Record || row.target == Target::Config) return !IsText(*row.field);
  return row.target != Target::Alias && row.target != Target::Graphics && row.target != Target::ComPort;
}

// A field of an image from the dropfile's text, a number kept inside the
// field's range.
void SetImageField(uint8_t* image, const ImageField& field, TextView text, int32_t number) {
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
void Apply(const FieldRow& row, TextView text) {
  int32_t number = 0;
  if (IsNumeric(row)) ParseNumber(text, number);
  uint8_t* record = NodeRecord.Bytes;
  switch (row.target) {
    case Target::Record:
      SetImageField(record, *row.field, text, number);
      break;
    case Target::Config:
      SetImageField(NodeConfig.Bytes, *row.field, text, number);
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
    case Target::Speed:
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
    case Target::ComPort: {
      ParseComPort(text, number);
      DropfileLine.commType = number == 0 ? kCommLocal : kCommSerial;
      DropfileLine.handle = number - 1;
      record[NodeRecordLayout::LocalSession.Offset] = number == 0 ? 1 : 0;
      break;
    }
  }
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
  NodeConfig.Bytes[NodeConfigLayout::CommDriver.Offset] = kUartDriver;
  return true;
}

[[noreturn]] void StopWithReason(TextView reason, TextView advice = View("")) {
  StopStartup(reason, advice, ReportPort);
}

}  // namespace

bool TakeDropfile(const char* bytes, uint16_t length, Text& reason) {
  Lines lines;
  SplitLines(bytes, length, lines);
  int32_t unused = 0;
  const Format& format = lines.count > 0 && ParseComPort(lines.line[0], unused) ? kDoorSys : kDoor32Sys;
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
    if (IsNumeric(row) && !ParseNumber(lines.line[row.line - 1], number)) {
      Reason(reason, format, row.line, " is not a number.");
      return false;
    }
  }

  ClearImage(NodeRecord.Bytes, NodeRecordLayout::kSize);
  ClearImage(NodeConfig.Bytes, NodeConfigLayout::kSize);
  DropfileAlias.Clear();
  DropfileLine = CallerLine{kCommLocal, 0};
  for (uint8_t i = 0; i < format.fieldCount; ++i)
    Apply(format.fields[i], lines.line[format.fields[i].line - 1]);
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
    taken = TakeDropfile(bytes, length, reason);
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
  DropfileLine = CallerLine{kCommLocal, 0};
  ReportPort = 0;
  SessionFilesReader = ReadNodeFiles;
}
