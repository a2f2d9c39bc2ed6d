// The entry stubs of irq_entries.S under the common hardware-interrupt hookup.
#include "platform/common/irq_stubs.h"
#include "platform/dos/dos_platform.h"
#include "platform/dos/irq_slots.h"

extern "C" {
DosIrqSlot dos_irq_slots[platform::kIrqStubCount];  // stub n is slot n - 1
extern const uint16_t dos_irq_entry_offsets[platform::kIrqStubCount];
}

namespace platform {

uint8_t ClaimIrqStub(uint8_t irq, IrqHandler handler, void* context) {
  for (uint8_t stub = 1; stub <= kIrqStubCount; ++stub) {
    DosIrqSlot& slot = dos_irq_slots[stub - 1];
    if (slot.inUse) continue;
    slot.handler = handler;
    slot.context = context;
    slot.irq = irq;
    slot.inUse = true;
    return stub;
  }
  return kNoIrqStub;
}

FarPointer IrqStubAddress(uint8_t stub) {
  return MakeFarPointer(dos::CodeSegment(), dos_irq_entry_offsets[stub - 1]);
}

void ReleaseIrqStub(uint8_t stub) { dos_irq_slots[stub - 1].inUse = false; }

}  // namespace platform
