// The interrupt controllers on the I/O bus, and the processor taking their
// requests through the interrupt vector table.
#pragma once
#include <cstdint>

#include "platform/host/devices/interrupt_controllers.h"

namespace platform {
namespace host {

bool InterruptControllersAttached();
void DetachInterruptControllers();
// The controllers' state (attached or not) for devices that drive an IRQ.
InterruptControllers& Controllers();

// Takes every request the controllers offer while the interrupt flag is on:
// a vector that holds a hardware-interrupt stub runs the stub, one at its
// BIOS default gets the BIOS's end-of-interrupt, any other is only logged.
void DeliverInterrupts();
// How many interrupts the processor has taken since the program started: a
// wait that sees the count move knows a handler has run.
uint64_t InterruptsTaken();

// Implemented with the stubs (platform/host/hardware_irq.cpp): runs the stub
// at `address` as the processor would (handler with interrupts off, then its
// end-of-interrupt) and answers true, or false when no stub is there.
bool RunHardwareInterruptStub(uint32_t address);
// Frees every stub (the machine's reset).
void ResetHardwareInterruptStubs();

}  // namespace host
}  // namespace platform
