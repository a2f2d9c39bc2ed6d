#include "programs/common/dropfile_writer.h"

#include "kit/console/utilities.h"
#include "platform/dos_files.h"
#include "platform/runtime.h"

namespace {

struct Dropfile {
  platform::RecordFile file;
  bool unfinished;  // created and not yet closed: removed at any end
  uint16_t buffered;
  char buffer[512];
};
Dropfile dropfile;
platform::ExitStep displacedExitStep = nullptr;

void RemoveUnfinishedDropfile() {
  platform::SetExitStep(displacedExitStep);
  if (!dropfile.unfinished) return;
  dropfile.unfinished = false;
  if (dropfile.file.open) platform::FileClose(dropfile.file);
  platform::FileErase(dropfile.file);
  // The I/O result of the clean-up must not hide the error being reported.
  platform::IoResult();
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

void CreateDropfile(const char* name) {
  TextView fileName = View(name);
  dropfile.buffered = 0;
  platform::FileAssign(dropfile.file, fileName.chars, fileName.length);
  platform::FileRewrite(dropfile.file, 1);
  CheckIo();
  dropfile.unfinished = true;
  displacedExitStep = platform::GetExitStep();
  platform::SetExitStep(RemoveUnfinishedDropfile);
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
  dropfile.unfinished = false;
}
