// Hardware interrupt entries in protected mode: none yet, so every hook is
// refused and a serial port is reached through a FOSSIL driver.
#include "platform/common/irq_stubs.h"

namespace platform {

uint8_t ClaimIrqStub(uint8_t, IrqHandler, void*) { return kNoIrqStub; }
FarPointer IrqStubAddress(uint8_t) { return 0; }
void ReleaseIrqStub(uint8_t) {}

}  // namespace platform
