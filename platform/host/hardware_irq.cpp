// Hardware-interrupt hookup on the host: eight entry stubs, each with a far
// address of its own in a segment no BIOS vector uses. When the emulated
// interrupt controllers deliver an IRQ whose vector holds a stub's address,
// the stub runs here on the program's thread: the handler with interrupts
// off, then the end-of-interrupt the stub on DOS would send.
#include "platform/common/irq_stubs.h"
#include "platform/host/devices/interrupt_delivery.h"
#include "platform/host/host_serial.h"
#include "platform/interrupt_lock.h"

namespace platform {
namespace {

constexpr uint16_t kStubSegment = 0x0C80;
constexpr uint16_t kStubSpacing = 0x20;
constexpr uint8_t kEndOfInterrupt = 0x20;
constexpr uint16_t kMasterCommand = 0x20;
constexpr uint16_t kSlaveCommand = 0xA0;

struct IrqEntry {
  bool inUse;
  uint8_t irq;
  IrqHandler handler;
  void* context;
};
IrqEntry entries[kIrqStubCount];  // stub n is entries[n - 1]

}  // namespace

uint8_t ClaimIrqStub(uint8_t irq, IrqHandler handler, void* context) {
  // The controllers come onto the bus with the first hook, as a program
  // that hooks an IRQ expects them there.
  host::AttachInterruptControllers();
  for (uint8_t stub = 1; stub <= kIrqStubCount; ++stub) {
    if (entries[stub - 1].inUse) continue;
    entries[stub - 1] = IrqEntry{true, irq, handler, context};
    return stub;
  }
  return kNoIrqStub;
}

FarPointer IrqStubAddress(uint8_t stub) {
  return MakeFarPointer(kStubSegment, static_cast<uint16_t>((stub - 1) * kStubSpacing));
}

void ReleaseIrqStub(uint8_t stub) { entries[stub - 1].inUse = false; }

namespace host {

bool RunHardwareInterruptStub(uint32_t address) {
  for (uint8_t stub = 1; stub <= kIrqStubCount; ++stub) {
    IrqEntry entry = entries[stub - 1];  // a copy: the handler may unhook itself
    if (!entry.inUse || IrqStubAddress(stub) != address) continue;
    InterruptLock lock;
    entry.handler(entry.context);
    if (entry.irq >= 8) OutPort(kSlaveCommand, kEndOfInterrupt);
    OutPort(kMasterCommand, kEndOfInterrupt);
    return true;
  }
  return false;
}

void ResetHardwareInterruptStubs() {
  for (IrqEntry& entry : entries) entry = IrqEntry{false, 0, nullptr, nullptr};
}

}  // namespace host
}  // namespace platform
