// The PC underneath: I/O ports, the processor's interrupt flag, the interrupt
// vector table, software interrupts and the BIOS data the kit reads.
#pragma once
#include "platform/types.h"

namespace platform {

uint8_t InPort(uint16_t port);
void OutPort(uint16_t port, uint8_t value);

// Saves the flags register and clears the interrupt flag; RestoreFlags puts
// the saved interrupt flag back, so a caller that had interrupts off keeps
// them off.
uint16_t DisableInterrupts();
void RestoreFlags(uint16_t savedFlags);
void EnableInterrupts();

// Interrupt vectors as far pointers (segment in the high word).
typedef uint32_t FarPointer;
FarPointer GetVector(uint8_t vector);
void SetVector(uint8_t vector, FarPointer handler);

// Registers for a software interrupt, as INT n sees and leaves them.
struct Registers {
  uint16_t ax, bx, cx, dx, si, di, es, flags;
};
void CallInterrupt(uint8_t number, Registers& registers);

// Byte at F000:FFFE (the BIOS model byte).
uint8_t BiosModelByte();

}  // namespace platform
