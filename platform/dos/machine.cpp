// The PC underneath in real mode: vectors through DOS, far memory through
// FS (DS and ES stay the program's), and software interrupts. The I/O ports
// and the interrupt flag are processor.cpp's.
#include "platform/machine.h"

#include "platform/dos/dos_platform.h"

namespace platform {

// DOS wants the function in AH and the vector in AL, so vector 23h gives AX = 3523h; the handler
// comes back in ES:BX.
FarPointer GetVector(uint8_t vector) {
  Registers r = dos::DosRegisters(static_cast<uint16_t>(0x3500 | vector));
  CallInterrupt(0x21, r);
  return MakeFarPointer(r.es, r.bx);
}

void SetVector(uint8_t vector, FarPointer handler) {
  Registers r = dos::DosRegisters(static_cast<uint16_t>(0x2500 | vector));
  // DS:DX carries the handler, so this must come after DosRegisters, which fills DS with the
  // program's own segment.
  r.ds = FarSegment(handler);
  r.dx = FarOffset(handler);
  CallInterrupt(0x21, r);
}

uint8_t ReadFarByte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  // The offset is zero-extended to 32 bits so that any general register can be the base; 16-bit
  // addressing allows only a few.
  __asm__ __volatile__("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
                       : "=q"(value)
                       : "r"(segment), "r"(static_cast<uint32_t>(offset))
                       : "memory");
  return value;
}

uint16_t ReadFarWord(uint16_t segment, uint16_t offset) {
  uint16_t value;
  __asm__ __volatile__("movw %w1, %%fs\n\tmovw %%fs:(%2), %0"
                       : "=r"(value)
                       : "r"(segment), "r"(static_cast<uint32_t>(offset))
                       : "memory");
  return value;
}

void WriteFarByte(uint16_t segment, uint16_t offset, uint8_t value) {
  __asm__ __volatile__("movw %w0, %%fs\n\tmovb %2, %%fs:(%1)"
                       :
                       : "r"(segment), "r"(static_cast<uint32_t>(offset)), "q"(value)
                       : "memory");
}

void WriteFarWord(uint16_t segment, uint16_t offset, uint16_t value) {
  __asm__ __volatile__("movw %w0, %%fs\n\tmovw %2, %%fs:(%1)"
                       :
                       : "r"(segment), "r"(static_cast<uint32_t>(offset)), "r"(value)
                       : "memory");
}

void CallInterrupt(uint8_t number, Registers& registers) { dos_call_interrupt(number, &registers); }

// Overwrites the caller's ES and DI but leaves DS as given. Only a 16-bit offset is passed, so the
// buffer must lie within the data segment.
void CallInterruptWithBuffer(uint8_t number, Registers& registers, void* buffer, uint16_t size) {
  registers.es = dos::DataSegment();
  registers.di = dos::OffsetOf(buffer);
  CallInterrupt(number, registers);
}

}  // namespace platform
