// The BIOS keyboard (interrupt 16h). An extended key (character code 0)
// comes out as 0 and then its scan code at the next ReadKey.
#include "platform/dos/dos_platform.h"
#include "platform/screen.h"

namespace platform {
namespace {
// The scan code of an extended key whose 0 was read already; 0 when none.
uint8_t pendingScanCode = 0;
}  // namespace

bool KeyPressed() {
  if (pendingScanCode != 0) return true;
  Registers r{};
  r.ax = 0x0100;
  CallInterrupt(0x16, r);
  return (r.flags & dos::kZeroFlag) == 0;
}

uint8_t ReadKey() {
  if (pendingScanCode != 0) {
    uint8_t code = pendingScanCode;
    pendingScanCode = 0;
    return code;
  }
  Registers r{};
  r.ax = 0x0000;
  CallInterrupt(0x16, r);
  uint8_t ch = static_cast<uint8_t>(r.ax);
  if (ch == 0) pendingScanCode = static_cast<uint8_t>(r.ax >> 8);
  return ch;
}

}  // namespace platform
