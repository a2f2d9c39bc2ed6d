// What a platform provides under the common hardware-interrupt hookup
// (irq_hooks.cpp): its entry stubs. Each platform keeps its stubs' table
// and runs a stub its own way (real IRQ entries on DOS, the emulated
// controllers' delivery on the host); choosing, recording and putting back
// vectors and masks is the same everywhere. All three run with interrupts
// disabled.
#pragma once
#include "platform/hardware_irq.h"

namespace platform {

// Binds a free stub to `handler` and `context` for `irq`; its number
// 1..kIrqStubCount, or kNoIrqStub when every stub is in use.
constexpr uint8_t kNoIrqStub = 0;
uint8_t ClaimIrqStub(uint8_t irq, IrqHandler handler, void* context);
// The far address the vector must hold for stub `stub` to run.
FarPointer IrqStubAddress(uint8_t stub);
void ReleaseIrqStub(uint8_t stub);

}  // namespace platform
