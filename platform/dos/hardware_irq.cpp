// The entry stubs of irq_entries.S under the common hardware-interrupt hookup.
#include "platform/common/irq_entries.h"

#include "platform/dos/dos_platform.h"

// What each stub calls; the layout is the one irq_entries.S reads.
struct DosIrqSlot {
  platform::IrqHandler handler;
  void* context;
  uint8_t irq;
  bool inUse;
  uint8_t reserved[6];
};
static_assert(sizeof(DosIrqSlot) == 16, "irq_entries.S expects 16-byte slots");

extern "C" {
DosIrqSlot dos_irq_slots[platform::kIrqEntryCount];
extern const uint16_t dos_irq_entry_offsets[platform::kIrqEntryCount];
}

namespace platform {

uint8_t ClaimIrqEntry(uint8_t irq, IrqHandler handler, void* context) {
  uint8_t entry = 0;
  while (entry < kIrqEntryCount && dos_irq_slots[entry].inUse) ++entry;
  if (entry == kIrqEntryCount) return entry;
  DosIrqSlot& slot = dos_irq_slots[entry];
  slot.handler = handler;
  slot.context = context;
  slot.irq = irq;
  slot.inUse = true;
  return entry;
}

FarPointer IrqEntryAddress(uint8_t entry) { return MakeFarPointer(dos::CodeSegment(), dos_irq_entry_offsets[entry]); }

void ReleaseIrqEntry(uint8_t entry) { dos_irq_slots[entry].inUse = false; }

}  // namespace platform
