// The interrupt controllers on the bus and the processor's side of an
// interrupt: acknowledge, look up the vector, run what is there.
#include "platform/host/devices/interrupt_delivery.h"

#include <vector>

#include "platform/host/devices/machine_events.h"
#include "platform/host/devices/machine_time.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_serial.h"

namespace platform {
namespace host {
namespace {

constexpr uint16_t kMasterPorts = 0x20;
constexpr uint16_t kSlavePorts = 0xA0;
// The log of delivered vectors is for tests; a long session stops adding to
// it here instead of growing by a byte an interrupt for as long as it runs.
constexpr size_t kDeliveredLogLimit = 64 * 1024;

struct DeliveryState {
  InterruptControllers pics;
  bool attached = false;
  bool delivering = false;
  std::vector<uint8_t> delivered;
  DeliveryState() { ResetInterruptControllers(pics); }
};
DeliveryState delivery;
uint64_t interruptsTaken = 0;

uint8_t ReadControllers(void*, uint16_t port) {
  SyncMachineForPortAccess();
  return InterruptControllerRead(delivery.pics, port);
}

void WriteControllers(void*, uint16_t port, uint8_t value) {
  SyncMachineForPortAccess();
  InterruptControllerWrite(delivery.pics, port, value);
}

// Interrupts enabled again: a request the controllers hold is taken now.
// On the real clock the devices are caught up to a new reading of it only
// at every 16th such point: a program that locks and unlocks around each
// text it queues would otherwise read the clock at each, and what falls due
// meanwhile is taken a few instructions later, at the next point, port
// access or wait.
constexpr uint8_t kDeliveryPointsPerReading = 16;
uint8_t pointsSinceReading = 0;

void SyncAtDeliveryPoint(void*) {
  if (HostClockFixed() || ++pointsSinceReading >= kDeliveryPointsPerReading) {
    pointsSinceReading = 0;
    SyncMachine();
    return;
  }
  if (!CatchingUp()) DeliverInterrupts();
}
void SyncAfterPortAccess(void*) { SyncMachineAfterPortAccess(); }

}  // namespace

void AttachInterruptControllers() {
  if (delivery.attached) return;
  ResetInterruptControllers(delivery.pics);
  RegisterIoDevice(kMasterPorts, 2, ReadControllers, WriteControllers, nullptr);
  RegisterIoDevice(kSlavePorts, 2, ReadControllers, WriteControllers, nullptr);
  SetPortAccessHook(SyncAfterPortAccess, nullptr);
  SetInterruptsEnabledHook(SyncAtDeliveryPoint, nullptr);
  delivery.attached = true;
}

bool InterruptControllersAttached() { return delivery.attached; }

void DetachInterruptControllers() {
  if (delivery.attached) {
    UnregisterIoDevice(kMasterPorts, 2);
    UnregisterIoDevice(kSlavePorts, 2);
    SetPortAccessHook(nullptr, nullptr);
    SetInterruptsEnabledHook(nullptr, nullptr);
  }
  // Replacing the whole state also empties the delivery log and puts the controllers back to their
  // reset values.
  delivery = DeliveryState();
}

InterruptControllers& Controllers() { return delivery.pics; }

// Attaches the controllers on first use. SyncMachine then delivers the request, or during a
// catch-up leaves it to that loop's next DeliverInterrupts.
void SetIrqLine(uint8_t irq, bool high) {
  AttachInterruptControllers();
  SetIrqInput(delivery.pics, irq, high);
  SyncMachine();
}

const std::vector<uint8_t>& DeliveredVectors() { return delivery.delivered; }
void ClearDeliveredVectors() { delivery.delivered.clear(); }

uint64_t InterruptsTaken() { return interruptsTaken; }

void DeliverInterrupts() {
  if (!delivery.attached || delivery.delivering) return;
  delivery.delivering = true;
  uint8_t irq, vector;
  while (InterruptsEnabled() && AcknowledgeInterrupt(delivery.pics, &irq, &vector)) {
    ++interruptsTaken;
    if (delivery.delivered.size() < kDeliveredLogLimit) delivery.delivered.push_back(vector);
    FarPointer handler = GetVector(vector);
    if (RunHardwareInterruptStub(handler)) continue;
    if (handler == DefaultVector(vector)) {
      // The BIOS's handler for an IRQ nobody claimed: acknowledge and return.
      if (irq >= 8) EndOfInterrupt(delivery.pics, true);
      EndOfInterrupt(delivery.pics, false);
    }
  }
  delivery.delivering = false;
}

}  // namespace host
}  // namespace platform
