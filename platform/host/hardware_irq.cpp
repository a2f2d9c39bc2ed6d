// Hardware-interrupt hookup on the host: eight entry stubs, each with a far
// address of its own in a segment no BIOS vector uses. When the emulated
// interrupt controllers deliver an IRQ whose vector holds a stub's address,
// the stub runs here on the program's thread: the handler with interrupts
// off, then the end-of-interrupt the stub on DOS would send.
#include "platform/hardware_irq.h"

#include "platform/host/devices/interrupt_delivery.h"
#include "platform/host/host_serial.h"

namespace platform {
namespace {

constexpr uint16_t kStubSegment = 0x0C80;
constexpr uint16_t kStubSpacing = 0x20;
constexpr uint8_t kEndOfInterrupt = 0x20;
constexpr uint16_t kMasterCommand = 0x20;
constexpr uint16_t kSlaveCommand = 0xA0;
constexpr uint16_t kMasterMask = 0x21;
constexpr uint16_t kSlaveMask = 0xA1;

struct IrqEntry {
  bool inUse;
  uint8_t irq;
  IrqHandler handler;
  void* context;
};
IrqEntry entries[kIrqEntryCount];

FarPointer EntryAddress(uint8_t entry) {
  return MakeFarPointer(kStubSegment, static_cast<uint16_t>(entry * kStubSpacing));
}

uint16_t MaskPort(uint8_t irq) { return irq < 8 ? kMasterMask : kSlaveMask; }
uint8_t MaskBit(uint8_t irq) { return static_cast<uint8_t>(1 << (irq & 7)); }

}  // namespace

bool HookIrq(uint8_t irq, uint8_t vector, IrqHandler handler, void* context, IrqHook* hook) {
  hook->hooked = false;
  host::AttachInterruptControllers();
  uint16_t flags = DisableInterrupts();
  uint8_t entry = 0;
  while (entry < kIrqEntryCount && entries[entry].inUse) ++entry;
  if (entry == kIrqEntryCount || irq >= 16) {
    RestoreFlags(flags);
    return false;
  }
  entries[entry] = IrqEntry{true, irq, handler, context};
  hook->irq = irq;
  hook->vector = vector;
  hook->entry = entry;
  hook->entryAddress = EntryAddress(entry);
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
  SetVector(hook->vector, hook->previousVector);
  uint16_t port = MaskPort(hook->irq);
  uint8_t mask = InPort(port);
  mask = hook->previouslyMasked ? (mask | MaskBit(hook->irq)) : (mask & static_cast<uint8_t>(~MaskBit(hook->irq)));
  OutPort(port, mask);
  if (hook->entry < kIrqEntryCount) entries[hook->entry].inUse = false;
  hook->hooked = false;
  RestoreFlags(flags);
}

namespace host {

bool RunHardwareInterruptStub(uint32_t address) {
  for (uint8_t n = 0; n < kIrqEntryCount; ++n) {
    IrqEntry entry = entries[n];  // a copy: the handler may unhook itself
    if (!entry.inUse || EntryAddress(n) != address) continue;
    uint16_t flags = DisableInterrupts();
    entry.handler(entry.context);
    if (entry.irq >= 8) OutPort(kSlaveCommand, kEndOfInterrupt);
    OutPort(kMasterCommand, kEndOfInterrupt);
    RestoreFlags(flags);
    return true;
  }
  return false;
}

void ResetHardwareInterruptStubs() {
  for (IrqEntry& entry : entries) entry = IrqEntry{false, 0, nullptr, nullptr};
}

}  // namespace host
}  // namespace platform
