// The PC underneath in 32-bit protected mode: the first megabyte (vectors,
// the BIOS data area, video memory) through flat addresses, and software
// interrupts as real-mode calls through the loader. The I/O ports and the
// interrupt flag are as in real mode (platform/dos/processor.cpp): the
// program runs at privilege level 0.
#include "platform/machine.h"

#include "platform/dos32/dos32_platform.h"
#include "platform/runtime.h"

extern "C" platform::dos32::LoaderInterface* dos32_loader;

namespace platform {
namespace dos32 {

LoaderInterface& Loader() { return *dos32_loader; }

void RealModeInterrupt(uint8_t number, Registers& registers) {
  LoaderInterface& loader = Loader();
  loader.registers = registers;
  loader.number = number;
  struct {
    uint32_t offset;
    uint16_t selector;
  } __attribute__((packed)) entry = {loader.callOffset, loader.callSelector};
  __asm__ __volatile__("lcall *%0" : : "m"(entry) : "memory", "eax", "ecx", "edx", "cc");
  registers = loader.registers;
  // Ctrl-Break came while DOS or the BIOS ran: the program ends as a halt
  // with exit code 255 would, with its exit steps.
  if (loader.breakCount != 0) {
    loader.breakCount = 0;
    Halt(255);
  }
}

}  // namespace dos32

// The real-mode vector table at linear 0, as DOS keeps it (functions 35h
// and 25h, so that a resident program watching them sees the change).
FarPointer GetVector(uint8_t vector) {
  Registers r{};
  r.ax = static_cast<uint16_t>(0x3500 | vector);
  dos32::RealModeInterrupt(0x21, r);
  return MakeFarPointer(r.es, r.bx);
}

void SetVector(uint8_t vector, FarPointer handler) {
  Registers r{};
  r.ax = static_cast<uint16_t>(0x2500 | vector);
  r.ds = FarSegment(handler);
  r.dx = FarOffset(handler);
  dos32::RealModeInterrupt(0x21, r);
  dos32::FollowVector(vector, handler);
}

uint8_t ReadFarByte(uint16_t segment, uint16_t offset) {
  return *dos32::LowMemory(dos32::Linear(segment, offset));
}

uint16_t ReadFarWord(uint16_t segment, uint16_t offset) {
  return *reinterpret_cast<volatile uint16_t*>(dos32::LowMemory(dos32::Linear(segment, offset)));
}

void WriteFarByte(uint16_t segment, uint16_t offset, uint8_t value) {
  *dos32::LowMemory(dos32::Linear(segment, offset)) = value;
}

void WriteFarWord(uint16_t segment, uint16_t offset, uint16_t value) {
  *reinterpret_cast<volatile uint16_t*>(dos32::LowMemory(dos32::Linear(segment, offset))) = value;
}

void CallInterrupt(uint8_t number, Registers& registers) { dos32::RealModeInterrupt(number, registers); }

// The buffer goes through the transfer buffer both ways: a service may read
// it, fill it, or both.
void CallInterruptWithBuffer(uint8_t number, Registers& registers, void* buffer, uint16_t size) {
  uint8_t* transfer = dos32::TransferBuffer();
  if (size > dos32::Loader().transferSize) size = dos32::Loader().transferSize;
  __builtin_memcpy(transfer, buffer, size);
  registers.es = dos32::Loader().transferSegment;
  registers.di = 0;
  dos32::RealModeInterrupt(number, registers);
  __builtin_memcpy(buffer, transfer, size);
}

}  // namespace platform
