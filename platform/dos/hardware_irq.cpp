// Hooking hardware interrupts onto the entry stubs of irq_entries.S.
#include "platform/hardware_irq.h"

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
namespace {

uint16_t MaskPort(uint8_t irq) { return irq < 8 ? 0x21 : 0xA1; }
uint8_t MaskBit(uint8_t irq) { return static_cast<uint8_t>(1u << (irq & 7)); }

}  // namespace

bool HookIrq(uint8_t irq, uint8_t vector, IrqHandler handler, void* context, IrqHook* hook) {
  hook->hooked = false;
  if (irq > 15) return false;
  uint16_t flags = DisableInterrupts();
  uint8_t entry = 0;
  while (entry < kIrqEntryCount && dos_irq_slots[entry].inUse) ++entry;
  if (entry == kIrqEntryCount) {
    RestoreFlags(flags);
    return false;
  }
  DosIrqSlot& slot = dos_irq_slots[entry];
  slot.handler = handler;
  slot.context = context;
  slot.irq = irq;
  slot.inUse = true;
  hook->irq = irq;
  hook->vector = vector;
  hook->entry = entry;
  hook->entryAddress = MakeFarPointer(dos::CodeSegment(), dos_irq_entry_offsets[entry]);
  hook->previousVector = GetVector(vector);
  hook->previouslyMasked = (InPort(MaskPort(irq)) & MaskBit(irq)) != 0;
  SetVector(vector, hook->entryAddress);
  hook->hooked = true;
  RestoreFlags(flags);
  return true;
}

void UnhookIrq(IrqHook* hook) {
  if (!hook->hooked) return;
  uint16_t flags = DisableInterrupts();
  uint16_t port = MaskPort(hook->irq);
  uint8_t mask = InPort(port);
  mask = hook->previouslyMasked ? static_cast<uint8_t>(mask | MaskBit(hook->irq))
                                : static_cast<uint8_t>(mask & ~MaskBit(hook->irq));
  OutPort(port, mask);
  SetVector(hook->vector, hook->previousVector);
  if (hook->entry < kIrqEntryCount) dos_irq_slots[hook->entry].inUse = false;
  hook->hooked = false;
  RestoreFlags(flags);
}

}  // namespace platform
