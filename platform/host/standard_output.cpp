// The program's standard text output (the run time's Write to Output): on
// the host it is the emulated console, text written at the cursor.
#include "platform/screen.h"

namespace platform {

void WriteStdOut(const char* text, uint16_t length) {
  for (uint16_t i = 0; i < length; ++i) PutChar(static_cast<uint8_t>(text[i]));
}

void WriteStdOutLine(const char* text, uint16_t length) {
  WriteStdOut(text, length);
  PutChar(13);
  PutChar(10);
}

}  // namespace platform
