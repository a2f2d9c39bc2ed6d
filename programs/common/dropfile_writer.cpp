#include "programs/common/dropfile_writer.h"

#include "kit/base/utilities.h"
#include "platform/dos_files.h"
#include "platform/runtime.h"
#include "platform/screen.h"

namespace {

const uint16_t kFileNotFound = 2;

struct Dropfile {
  platform::RecordFile file;
  bool claimed;   // named, and the exit step that erases it installed
  bool finished;  // written whole and closed: the one dropfile that may stay
  uint16_t buffered;
  char buffer[512];
};
Dropfile dropfile;
platform::ExitStep displacedExitStep = nullptr;

void WriteScreenLine(TextView text) { platform::WriteStdOutLine(text.chars, text.length); }

// The door the BBS starts next trusts whatever dropfile it finds, so at any
// end without a freshly written one (a missing node file, a failed port, a
// lost carrier, a run-time error, the help screen, a bad argument) the file
// of that name is erased: a stale one from the previous caller as much as a
// half-written one from this run.
void EraseDropfileUnlessFinished() {
  platform::SetExitStep(displacedExitStep);
  dropfile.claimed = false;
  if (dropfile.finished) return;
  if (dropfile.file.open) platform::FileClose(dropfile.file);
  // The I/O result of the clean-up must not hide the error being reported.
  platform::IoResult();
  platform::FileErase(dropfile.file);
  uint16_t result = platform::IoResult();
  if (result == 0 || result == kFileNotFound) return;
  Text message;
  message.Assign("Could not erase ");
  message.Append(View(dropfile.file.name));
  message.Append(" (DOS error ");
  message.Append(IntToText(result, 0));
  message.Append("): it may hold an earlier caller's data.");
  WriteScreenLine(message);
}

// Every step is checked: a failure ends the program as a run-time I/O error,
// which the kit's error report shows.
void CheckIo() {
  uint16_t result = platform::IoResult();
  if (result != 0) platform::RunError(static_cast<uint8_t>(result));
}

void FlushBuffer() {
  if (dropfile.buffered == 0) return;
  platform::FileBlockWrite(dropfile.file, dropfile.buffer, dropfile.buffered);
  dropfile.buffered = 0;
  CheckIo();
}

void WriteBytes(const char* bytes, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) {
    if (dropfile.buffered == sizeof dropfile.buffer) FlushBuffer();
    dropfile.buffer[dropfile.buffered++] = bytes[i];
  }
}

}  // namespace

Text DropfileLineText(TextView text) {
  Text line;
  line.Assign(text);
  for (uint8_t i = 0; i < line.length; ++i) {
    char ch = line.chars[i];
    if (ch == 13 || ch == 10 || ch == 26) line.chars[i] = ' ';
  }
  return line;
}

void ClaimDropfile(const char* name) {
  TextView fileName = View(name);
  dropfile.claimed = true;
  dropfile.finished = false;
  dropfile.buffered = 0;
  platform::FileAssign(dropfile.file, fileName.chars, fileName.length);
  displacedExitStep = platform::GetExitStep();
  platform::SetExitStep(EraseDropfileUnlessFinished);
}

void CreateDropfile(const char* name) {
  if (!dropfile.claimed) ClaimDropfile(name);
  dropfile.buffered = 0;
  platform::FileRewrite(dropfile.file, 1);
  CheckIo();
}

void WriteDropfileLine(TextView text) {
  Text line = DropfileLineText(text);
  WriteBytes(line.chars, line.length);
  WriteBytes("\r\n", 2);
}

void WriteDropfileLine(const char* literal) { WriteDropfileLine(View(literal)); }

void WriteDropfileNumber(int32_t value) { WriteDropfileLine(IntToText(value, 0)); }

void CloseDropfile() {
  FlushBuffer();
  platform::FileClose(dropfile.file);
  CheckIo();
  dropfile.finished = true;
}
