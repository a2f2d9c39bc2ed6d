// The port slot table and the layer's exit step.
#include "kit/comm/port_slots.h"

#include "kit/comm/port_record.h"

platform::ExitStep ExitStepBeforePorts;

namespace {

// Slot n is entry n - 1. Each entry is a port handle, so a close operation
// can be handed the slot itself and leave it empty.
PortHandle PortSlots[kPortSlotCount];

}  // namespace

void EmptyPortSlots() {
  for (uint8_t i = 0; i < kPortSlotCount; ++i) PortSlots[i] = nullptr;
}

bool TakePortSlot(PortRecord* port, uint8_t firstSlot) {
  if (firstSlot < 1) firstSlot = 1;
  for (uint8_t slot = firstSlot; slot <= kPortSlotCount; ++slot) {
    if (PortSlots[slot - 1] != nullptr) continue;
    PortSlots[slot - 1] = port;
    port->Slot = slot;
    return true;
  }
  return false;
}

void ReleasePortSlot(PortRecord* port) {
  uint8_t slot = port->Slot;
  if (slot >= 1 && slot <= kPortSlotCount && PortSlots[slot - 1] == port) PortSlots[slot - 1] = nullptr;
}

PortRecord* PortInSlot(uint8_t slot) {
  if (slot < 1 || slot > kPortSlotCount) return nullptr;
  return PortSlots[slot - 1];
}

void CloseAllPorts() {
  platform::SetExitStep(ExitStepBeforePorts);
  // Each port is closed by the driver that opened it, whatever the table
  // holds now.
  for (uint8_t i = 0; i < kPortSlotCount; ++i) {
    if (PortSlots[i] != nullptr) PortSlots[i]->CloseProc(PortSlots[i]);
  }
}
