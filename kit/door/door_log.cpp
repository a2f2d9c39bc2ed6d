// The door's log file: one line per entry, each written whole under the
// kit's rules for files the nodes share, so that the entries of two nodes
// never mix and a failed write leaves no piece of a line behind.
#include "kit/door/door_log.h"

#include "gantry/door.h"
#include "kit/base/utilities.h"
#include "platform/clock.h"
#include "platform/runtime.h"

namespace {

const uint8_t kMaxProgramName = 8;  // a DOS program's name, before its extension

struct DoorLog {
  ShortString<kMaxDosNameLength> Name;
  platform::ExitStep DisplacedExitStep;
};
DoorLog Log;

bool IsPathSeparator(char ch) { return ch == '\\' || ch == '/' || ch == ':'; }

// NAME.LOG from the program's path: its last component up to the first
// ".", upper-cased ("C:\DOORS\BOOTH.COM" and "/srv/doors/booth" give
// BOOTH.LOG).
void NameAfterProgram() {
  char path[128];
  uint16_t length = 0;
  platform::GetArg(0, path, sizeof path, &length);
  uint16_t start = length;
  while (start > 0 && !IsPathSeparator(path[start - 1])) --start;
  Log.Name.Clear();
  for (uint16_t i = start; i < length && path[i] != '.' && Log.Name.length < kMaxProgramName; ++i)
    Log.Name.Append(UpperChar(path[i]));
  if (Log.Name.length == 0) Log.Name.Assign("DOOR");
  Log.Name.Append(".LOG");
}

// "2026-03-01 12:00:05 Node 1: ": the year in four digits, the rest in
// two, each followed by its separator.
void AppendStamp(Text& line) {
  platform::DosDate date = platform::GetDate();
  platform::DosTime time = platform::GetTime();
  const uint16_t parts[] = {date.year, date.month, date.day, time.hour, time.minute, time.second};
  static const char kSeparators[] = "-- :: ";
  for (uint8_t i = 0; i < sizeof parts / sizeof parts[0]; ++i) {
    Text number = IntToText(parts[i], 0);
    for (uint8_t n = number.length; n < (i == 0 ? 4 : 2); ++n) line.Append('0');
    line.Append(number);
    line.Append(kSeparators[i]);
  }
  line.Append("Node ");
  line.Append(IntToText(NodeNumber(), 0));
  line.Append(": ");
}

// The entry's text after the stamp; a control character would break the
// line (or start a terminal sequence for whoever reads it) and is kept as
// "?". Room is left for the line end.
void AppendEntryText(Text& line, TextView text) {
  for (uint8_t i = 0; i < text.length && line.length < Text::Capacity() - 2; ++i) {
    uint8_t ch = static_cast<uint8_t>(text.chars[i]);
    line.Append(ch < ' ' || ch == 127 ? '?' : static_cast<char>(ch));
  }
}

void WriteEntry(TextView first, TextView second) {
  Text line;
  line.Clear();
  AppendStamp(line);
  AppendEntryText(line, first);
  AppendEntryText(line, second);
  line.Append("\r\n");
  platform::RecordFile file;
  // Others may read the log meanwhile but not write it, so the line goes in
  // whole after the last one.
  if (!OpenSharedFile(file, Log.Name, 1)) return;
  uint32_t end = 0;
  uint16_t done = 0;
  if (platform::DosSeekEnd(file.handle, &end) == 0 &&
      (platform::DosWrite(file.handle, line.chars, line.length, &done) != 0 || done != line.length)) {
    // A full disk took part of the line: the file is cut back to its last
    // whole entry.
    platform::DosSeek(file.handle, end);
    platform::DosWrite(file.handle, line.chars, 0, &done);
  }
  platform::FileClose(file);
  // A failing log never ends the door, nor leaves a result for its next call.
  platform::IoResult();
}

// The session's own ends by their codes, kExitInactive first.
const char* const kSessionEnds[] = {", inactivity", ", time up", ", lost caller"};

const char* EndReason(int16_t code) {
  if (platform::GetErrorAddress() != 0) return ", error";
  if (code >= kExitInactive && code <= kExitLostCaller) return kSessionEnds[code - kExitInactive];
  return ", returned";
}

void WriteEndEntry() {
  platform::SetExitStep(Log.DisplacedExitStep);
  int16_t code = platform::GetExitCode();
  Text text;
  text.Assign("End: exit code ");
  text.Append(IntToText(code, 0));
  text.Append(EndReason(code));
  WriteEntry(text, TextView{"", 0});
}

}  // namespace

void ResetDoorLog() {
  // Every character too: a fresh program has them zero.
  for (char& ch : Log.Name.chars) ch = 0;
  Log.Name.Clear();
  Log.DisplacedExitStep = nullptr;
}

void StartDoorLog() {
  NameAfterProgram();
  WriteEntry(View("Start: "), UserName());
  Log.DisplacedExitStep = platform::GetExitStep();
  platform::SetExitStep(WriteEndEntry);
}

void WriteLog(const char* text) { WriteEntry(View(text), TextView{"", 0}); }

void SetLogFile(const char* path) {
  Log.Name.Assign(View(path));
  if (Log.Name.length == 0) NameAfterProgram();
}
