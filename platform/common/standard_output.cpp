// The program's standard text output (the run time's Write to Output): text
// written at the cursor through the screen library on every platform, so a
// redirection of the DOS command line does not take it off the screen.
#include "platform/screen.h"

namespace platform {

void WriteStdOut(const char* text, uint16_t length) { PutChars(text, length); }

void WriteStdOutLine(const char* text, uint16_t length) {
  WriteStdOut(text, length);
  PutChar(13);
  PutChar(10);
}

}  // namespace platform
