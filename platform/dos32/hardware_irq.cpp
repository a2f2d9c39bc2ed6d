// Hooked IRQs in protected mode. Each stub has two entries: the program's
// own (irq_entries.S), which the IRQ's gate in the interrupt descriptor table
// points at while it is hooked, and the loader's real-mode entry of the same
// number, which the real-mode vector points at (IrqStubAddress), so that an
// IRQ that comes while DOS or the BIOS runs goes up to the same handler.
#include "platform/common/irq_stubs.h"
#include "platform/dos/irq_slots.h"
#include "platform/dos32/dos32_platform.h"

extern "C" {
DosIrqSlot dos32_irq_slots[platform::kIrqStubCount];  // stub n is slot n - 1
extern const uint32_t dos32_irq_entries[platform::kIrqStubCount];
}

namespace platform {
namespace {

constexpr uint8_t kIrqCount = 16;
constexpr uint16_t kInterruptGate = 0x8E00;  // present, 32-bit, privilege 0

struct Gate {
  uint16_t offsetLow, selector, type, offsetHigh;
};

// The loader's gates, kept the first time an IRQ's gate changes.
struct SavedGates {
  Gate gate[kIrqCount];
  bool saved[kIrqCount];
};
SavedGates loaderGates;

Gate* IdtGate(uint8_t vector) { return reinterpret_cast<Gate*>(dos32::Loader().idtLinear) + vector; }

// The stub (1..kIrqStubCount) whose real-mode entry `handler` is; 0 when none.
uint8_t StubOfEntry(FarPointer handler) {
  const dos32::LoaderInterface& loader = dos32::Loader();
  if (FarSegment(handler) != loader.loaderSegment || FarOffset(handler) < loader.upEntries) return 0;
  uint16_t at = static_cast<uint16_t>(FarOffset(handler) - loader.upEntries);
  if (at % dos32::kUpEntryStride != 0 || at / dos32::kUpEntryStride >= kIrqStubCount) return 0;
  return static_cast<uint8_t>(at / dos32::kUpEntryStride + 1);
}

}  // namespace

namespace dos32 {

void FollowVector(uint8_t vector, FarPointer handler) {
  bool master = vector >= 0x08 && vector <= 0x0F;
  bool slave = vector >= 0x70 && vector <= 0x77;
  if (!master && !slave) return;
  uint8_t irq = VectorIrq(vector);
  // Under VCPI the controllers may point elsewhere than in real mode.
  uint8_t gateVector = static_cast<uint8_t>((master ? Loader().masterBase : Loader().slaveBase) + (irq & 7));
  Gate* gate = IdtGate(gateVector);
  uint8_t stub = StubOfEntry(handler);
  if (stub == 0) {
    if (loaderGates.saved[irq]) *gate = loaderGates.gate[irq];
    return;
  }
  if (!loaderGates.saved[irq]) {
    loaderGates.gate[irq] = *gate;
    loaderGates.saved[irq] = true;
  }
  uint32_t entry = dos32_irq_entries[stub - 1];
  *gate = Gate{static_cast<uint16_t>(entry), Loader().codeSelector, kInterruptGate,
               static_cast<uint16_t>(entry >> 16)};
}

}  // namespace dos32

uint8_t ClaimIrqStub(uint8_t irq, IrqHandler handler, void* context) {
  for (uint8_t stub = 1; stub <= kIrqStubCount; ++stub) {
    DosIrqSlot& slot = dos32_irq_slots[stub - 1];
    if (slot.inUse) continue;
    slot.handler = handler;
    slot.context = context;
    slot.irq = irq;
    slot.inUse = true;
    dos32::Loader().irqEntries[stub - 1] = dos32_irq_entries[stub - 1];
    return stub;
  }
  return kNoIrqStub;
}

FarPointer IrqStubAddress(uint8_t stub) {
  const dos32::LoaderInterface& loader = dos32::Loader();
  return MakeFarPointer(loader.loaderSegment,
                        static_cast<uint16_t>(loader.upEntries + (stub - 1) * dos32::kUpEntryStride));
}

void ReleaseIrqStub(uint8_t stub) { dos32_irq_slots[stub - 1].inUse = false; }

}  // namespace platform
