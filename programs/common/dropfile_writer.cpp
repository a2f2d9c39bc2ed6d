#include "programs/common/dropfile_writer.h"

#include "kit/console/utilities.h"
#include "platform/runtime.h"

namespace {

// The one dropfile of this run that is still being written, for the exit
// step that removes it when the program ends before it is complete.
DropfileWriter* unfinishedDropfile = nullptr;
platform::ExitStep displacedExitStep = nullptr;

void RemoveUnfinishedDropfile() {
  platform::SetExitStep(displacedExitStep);
  if (unfinishedDropfile == nullptr) return;
  platform::RecordFile& file = unfinishedDropfile->file;
  unfinishedDropfile = nullptr;
  if (file.open) platform::FileClose(file);
  platform::FileErase(file);
  // The I/O result of the clean-up must not hide the error being reported.
  platform::IoResult();
}

// Every step is checked: a failure ends the program as a run-time I/O error,
// which the kit's error report shows.
void CheckIo() {
  uint16_t result = platform::IoResult();
  if (result != 0) platform::RunError(static_cast<uint8_t>(result));
}

void WriteBytes(DropfileWriter& writer, const char* bytes, uint16_t count) {
  if (count == 0) return;
  platform::FileBlockWrite(writer.file, bytes, count);
  CheckIo();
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

void CreateDropfile(DropfileWriter& writer, const char* name) {
  TextView fileName = View(name);
  platform::FileAssign(writer.file, fileName.chars, fileName.length);
  platform::FileRewrite(writer.file, 1);
  uint16_t result = platform::IoResult();
  if (result != 0) platform::RunError(static_cast<uint8_t>(result));
  unfinishedDropfile = &writer;
  displacedExitStep = platform::GetExitStep();
  platform::SetExitStep(RemoveUnfinishedDropfile);
}

void WriteDropfileLine(DropfileWriter& writer, TextView text) {
  Text line = DropfileLineText(text);
  WriteBytes(writer, line.chars, line.length);
  WriteBytes(writer, "\r\n", 2);
}

void WriteDropfileLine(DropfileWriter& writer, const char* literal) { WriteDropfileLine(writer, View(literal)); }

void WriteDropfileNumber(DropfileWriter& writer, int32_t value) { WriteDropfileLine(writer, IntToText(value, 0)); }

void CloseDropfile(DropfileWriter& writer) {
  platform::FileClose(writer.file);
  CheckIo();
  if (unfinishedDropfile == &writer) unfinishedDropfile = nullptr;
}
