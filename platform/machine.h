// The PC underneath: I/O ports, the processor's interrupt flag, the interrupt
// vector table, software interrupts and far memory (the BIOS data area, the
// BIOS model byte, video memory).
#pragma once
#include "platform/types.h"

namespace platform {

uint8_t InPort(uint16_t port);
void OutPort(uint16_t port, uint8_t value);

// Writes the next of `count` bytes of output (at least one) into the empty
// holding register of the UART at I/O address `base`; the count written. A
// PC's UART takes one. Where the machine's line behind the UART takes bytes
// as fast as it can (a socket, a pipe), it takes them all as one block: they
// leave as if written one by one, and the transmitter interrupt comes once,
// when the line has sent the block.
uint16_t WriteTransmitter(uint16_t base, const uint8_t* bytes, uint16_t count);

// Saves the flags register and clears the interrupt flag; RestoreFlags puts
// the saved interrupt flag back, so a caller that had interrupts off keeps
// them off.
uint16_t DisableInterrupts();
void RestoreFlags(uint16_t savedFlags);
void EnableInterrupts();

// A far address: segment in the high word, offset in the low word.
typedef uint32_t FarPointer;
inline FarPointer MakeFarPointer(uint16_t segment, uint16_t offset) {
  return (static_cast<uint32_t>(segment) << 16) | offset;
}
inline uint16_t FarSegment(FarPointer pointer) { return static_cast<uint16_t>(pointer >> 16); }
inline uint16_t FarOffset(FarPointer pointer) { return static_cast<uint16_t>(pointer); }

// Interrupt vectors (INT 21h functions 35h and 25h on DOS).
FarPointer GetVector(uint8_t vector);
void SetVector(uint8_t vector, FarPointer handler);

// Far memory: a byte or word at segment:offset, anywhere in the first
// megabyte (the BIOS data area at 0040h, the model byte at F000:FFFE).
uint8_t ReadFarByte(uint16_t segment, uint16_t offset);
uint16_t ReadFarWord(uint16_t segment, uint16_t offset);
void WriteFarByte(uint16_t segment, uint16_t offset, uint8_t value);
void WriteFarWord(uint16_t segment, uint16_t offset, uint16_t value);

// Registers for a software interrupt, as INT n sees and leaves them. The
// carry flag is bit 0 of `flags`. DS and ES are passed as given: a service
// that takes a buffer in the program's data segment is called through
// CallInterruptWithBuffer instead.
struct Registers {
  uint16_t ax, bx, cx, dx, si, di, bp, ds, es, flags;
};
void CallInterrupt(uint8_t number, Registers& registers);
// As CallInterrupt, with ES:DI pointing at `buffer` (`size` bytes in the
// program's data segment) for services that read or fill a buffer there,
// such as the FOSSIL block read and driver information.
void CallInterruptWithBuffer(uint8_t number, Registers& registers, void* buffer, uint16_t size);

}  // namespace platform
