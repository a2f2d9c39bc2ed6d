// A run of characters on DOS: each through PutChar, as the screen logic
// draws it. A cell costs the same here one by one or in a run, and the bytes
// a run's own path would take are worth more to a .COM program.
#include "platform/screen.h"

namespace platform {

void PutChars(const char* chars, uint16_t length) {
  for (uint16_t i = 0; i < length; ++i) PutChar(static_cast<uint8_t>(chars[i]));
}

}  // namespace platform
