// Hooking an IRQ onto a platform entry stub: the vector and the IRQ's mask
// bit are recorded before the vector is pointed at the stub, and put back
// when the hook is undone. The 8259 mask registers are known here only.
#include "platform/common/irq_stubs.h"
#include "platform/hardware_irq.h"
#include "platform/interrupt_lock.h"

namespace platform {
namespace {

constexpr uint16_t kMasterMask = 0x21;
constexpr uint16_t kSlaveMask = 0xA1;

uint16_t MaskPort(uint8_t irq) { return irq < 8 ? kMasterMask : kSlaveMask; }
uint8_t MaskBit(uint8_t irq) { return static_cast<uint8_t>(1u << (irq & 7)); }

}  // namespace

bool IrqMasked(uint8_t irq) { return (InPort(MaskPort(irq)) & MaskBit(irq)) != 0; }

void MaskIrq(uint8_t irq, bool masked) {
  InterruptLock lock;
  uint8_t mask = InPort(MaskPort(irq));
  mask = masked ? static_cast<uint8_t>(mask | MaskBit(irq)) : static_cast<uint8_t>(mask & ~MaskBit(irq));
  OutPort(MaskPort(irq), mask);
}

bool HookIrq(uint8_t irq, uint8_t vector, IrqHandler handler, void* context, IrqHook* hook) {
  hook->hooked = false;
  if (irq > 15) return false;
  InterruptLock lock;
  uint8_t stub = ClaimIrqStub(irq, handler, context);
  if (stub == kNoIrqStub) return false;
  hook->irq = irq;
  hook->vector = vector;
  hook->stub = stub;
  hook->entryAddress = IrqStubAddress(stub);
  hook->previousVector = GetVector(vector);
  hook->previouslyMasked = IrqMasked(irq);
  SetVector(vector, hook->entryAddress);
  hook->hooked = true;
  return true;
}

void UnhookIrq(IrqHook* hook) {
  if (!hook->hooked) return;
  InterruptLock lock;
  MaskIrq(hook->irq, hook->previouslyMasked);
  SetVector(hook->vector, hook->previousVector);
  if (hook->stub != kNoIrqStub) ReleaseIrqStub(hook->stub);
  hook->hooked = false;
}

}  // namespace platform
