// I/O ports and the processor's interrupt flag, the same instructions in
// real mode and in 32-bit protected mode at privilege level 0: both DOS
// implementations use this file.
#include "platform/dos/dos_platform.h"
#include "platform/machine.h"

namespace platform {

uint8_t InPort(uint16_t port) {
  uint8_t value;
  __asm__ __volatile__("inb %w1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

void OutPort(uint16_t port, uint8_t value) {
  __asm__ __volatile__("outb %0, %w1" : : "a"(value), "Nd"(port));
}

uint16_t WriteTransmitter(uint16_t base, const uint8_t* bytes, uint16_t) {
  OutPort(base, *bytes);
  return 1;
}

uint16_t DisableInterrupts() {
  uint16_t flags;
  __asm__ __volatile__("pushfw\n\tpopw %0\n\tcli" : "=r"(flags) : : "memory");
  return flags;
}

void RestoreFlags(uint16_t savedFlags) {
  // Only the interrupt flag is put back; the other flags belong to the code
  // that runs now.
  if (savedFlags & dos::kInterruptFlag)
    __asm__ __volatile__("sti" : : : "memory");
  else
    __asm__ __volatile__("cli" : : : "memory");
}

void EnableInterrupts() { __asm__ __volatile__("sti" : : : "memory"); }

}  // namespace platform
