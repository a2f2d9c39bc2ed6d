// The port slot table: every open port is registered in one of 36 slots, so
// the interrupt service can find it and the layer can close it at exit.
#pragma once
#include "kit/comm/driver_table.h"
#include "platform/runtime.h"

enum : uint8_t {
  kPortSlotCount = 36,
  kFirstUartSlot = 1,    // UART ports take the lowest free slot from here
  kFirstFossilSlot = 9,  // FOSSIL ports take the lowest free slot from 9 to 36
};

// The exit step that was in force before CloseAllPorts was registered;
// CloseAllPorts puts it back before it closes anything.
extern platform::ExitStep ExitStepBeforePorts;

void EmptyPortSlots();
// Registers the port in the lowest free slot from `firstSlot` on and stores
// the slot's number in the record. False when every slot is taken.
bool TakePortSlot(PortRecord* port, uint8_t firstSlot);
// Empties the port's slot again; the close operations call it.
void ReleasePortSlot(PortRecord* port);
// The port registered in slot 1..36, or null.
PortRecord* PortInSlot(uint8_t slot);
