// Whether DOS has a console ANSI driver loaded, asked through the multiplex
// interrupt: an installed driver answers AL = FFh to function 1A00h.
#include "kit/console/local_console.h"
#include "platform/machine.h"

namespace {
const uint8_t kMultiplexInterrupt = 0x2F;
const uint16_t kAnsiInstallationCheck = 0x1A00;
const uint8_t kInstalled = 0xFF;
}  // namespace

bool AnsiDriverPresent() {
  platform::Registers registers = {};
  registers.ax = kAnsiInstallationCheck;
  platform::CallInterrupt(kMultiplexInterrupt, registers);
  return (registers.ax & 0xFF) == kInstalled;
}
