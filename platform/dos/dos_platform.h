// What the DOS implementation's files share: the start-up code's variables,
// the assembly entries and the segment registers.
#pragma once
#include "platform/machine.h"
#include "platform/types.h"

extern "C" {

// Set by the start-up code.
extern uint16_t dos_psp_segment;  // the program segment prefix
extern uint32_t dos_memory_top;   // the data segment's initial stack top

// Where a halt resumes: the registers C++ code keeps across calls, the stack
// pointer and the return address of dos_set_trap.
struct DosTrap {
  uint32_t ebx, esi, edi, ebp, esp, eip;
};
// The assembly entries take their arguments in registers (EAX, EDX, ECX),
// as every DOS object is compiled (-mregparm=3).
#define DOS_ASM_CALL __attribute__((regparm(3)))

// 0 when called; 1 when dos_jump_to_trap resumes there.
DOS_ASM_CALL int dos_set_trap(DosTrap* trap) __attribute__((returns_twice));
DOS_ASM_CALL [[noreturn]] void dos_jump_to_trap(DosTrap* trap);

DOS_ASM_CALL void dos_call_interrupt(uint8_t number, platform::Registers* registers);

// Interrupt entries (far addresses in the code segment).
void dos_divide_error_entry();
void dos_break_entry();
void dos_critical_error_entry();
}

namespace platform {
namespace dos {

inline uint16_t CodeSegment() {
  uint16_t segment;
  __asm__("movw %%cs, %0" : "=r"(segment));
  return segment;
}

inline uint16_t DataSegment() {
  uint16_t segment;
  __asm__("movw %%ds, %0" : "=r"(segment));
  return segment;
}

// The 16-bit offset of an object in the data segment or of a function in
// the code segment.
inline uint16_t OffsetOf(const void* address) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(address));
}

// A DOS service (INT 21h) with DS and ES the program's own.
inline Registers DosRegisters(uint16_t ax) {
  Registers r{};
  r.ax = ax;
  r.ds = DataSegment();
  r.es = r.ds;
  return r;
}

constexpr uint16_t kCarryFlag = 0x0001;
constexpr uint16_t kZeroFlag = 0x0040;
constexpr uint16_t kInterruptFlag = 0x0200;

// At exit: writes the final screen to the file named by GANTRY_SCREEN_DUMP.
void WriteScreenDumpIfAsked();

// The heap's bounds, set once before the program's main logic runs.
void StartHeap(uint16_t start, uint16_t end);

}  // namespace dos
}  // namespace platform
