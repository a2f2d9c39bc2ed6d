// The PC's two 8259A interrupt controllers: the master at 20h/21h takes IRQ 0
// to 7, the slave at A0h/A1h takes IRQ 8 to 15 and reaches the master through
// IRQ 2. Inputs are edge triggered; priority is fixed, IRQ 0 highest (the
// slave's eight ranking where IRQ 2 does).
#pragma once
#include <cstdint>

namespace platform {
namespace host {

struct Pic8259 {
  uint8_t requests = 0;        // IRR: edges seen and not yet acknowledged
  uint8_t inService = 0;       // ISR
  uint8_t mask = 0xFF;         // IMR: a set bit masks the input
  uint8_t lines = 0;           // the input levels as the devices drive them
  uint8_t vectorBase = 0;      // ICW2
  bool readInService = false;  // OCW3: port 20h/A0h reads ISR instead of IRR
  uint8_t initStep = 0;        // the ICW the data port expects next (2..4), 0 when none
  bool single = false;         // ICW1: no ICW3
  bool expectIcw4 = false;
};

struct InterruptControllers {
  Pic8259 master;
  Pic8259 slave;
};

// Power-on state as the BIOS leaves it: vectors 08h and 70h, every IRQ
// masked except the cascade.
void ResetInterruptControllers(InterruptControllers& pics);

uint8_t InterruptControllerRead(InterruptControllers& pics, uint16_t port);
void InterruptControllerWrite(InterruptControllers& pics, uint16_t port, uint8_t value);

// A device drives IRQ `irq` (0..15) high or low.
void SetIrqInput(InterruptControllers& pics, uint8_t irq, bool high);

// The request the processor would take now (whatever the interrupt flag):
// marks it in service and gives its IRQ and vector. False when nothing
// outranks what is in service.
bool AcknowledgeInterrupt(InterruptControllers& pics, uint8_t* irq, uint8_t* vector);

// A non-specific end-of-interrupt, as 20h written to the command port of
// the slave or the master.
void EndOfInterrupt(InterruptControllers& pics, bool slave);

}  // namespace host
}  // namespace platform
