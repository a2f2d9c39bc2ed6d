// The run time on DOS: the exit chain with halts, run-time errors and
// Ctrl-Break, and the end of the process.
#include "platform/runtime.h"

#include "platform/common/exit_chain.h"
#include "platform/dos/dos_platform.h"
#include "platform/dos_files.h"
#include "platform/machine.h"
#include "platform/screen.h"

namespace platform {
namespace {

struct RunTimeState {
  DosTrap trap;
  FarPointer savedDivideVector;
  FarPointer savedBreakVector;
  FarPointer savedCriticalErrorVector;
};
RunTimeState state;

// A code address as the report shows it: the segment counted from the
// program's own code segment, so the figure matches the link map.
uint32_t ProgramAddress(uint16_t segment, uint16_t offset) {
  return MakeFarPointer(static_cast<uint16_t>(segment - dos::CodeSegment()), offset);
}

}  // namespace

void JumpToExitChain() { dos_jump_to_trap(&state.trap); }

__attribute__((noinline)) void RunError(uint8_t code) {
  EndWithRunError(
      code, ProgramAddress(dos::CodeSegment(),
                           static_cast<uint16_t>(reinterpret_cast<uintptr_t>(__builtin_return_address(0)))));
}

}  // namespace platform

using namespace platform;

// Interrupt 0 lands here (traps.S) with the failing instruction's address.
extern "C" DOS_ASM_CALL [[noreturn]] void DosDivideError(uint32_t ip, uint32_t cs) {
  EndWithRunError(200, ProgramAddress(static_cast<uint16_t>(cs), static_cast<uint16_t>(ip)));
}

// Ctrl-Break ends the program as a halt with exit code 255 would, so the
// exit steps still run.
extern "C" [[noreturn]] void DosBreak() { Halt(255); }

FarPointer CodeAddress(void (*entry)()) {
  return MakeFarPointer(dos::CodeSegment(), dos::OffsetOf(reinterpret_cast<const void*>(entry)));
}

// Linker symbols: the end of .bss and the bytes kept for the stack.
extern "C" char __bss_end[];
extern "C" char __stack_size[];

// Called by the start-up code once the segments, .bss and the constructors
// are set up. Runs the main logic, then the exit chain, reports an error
// still pending, and ends the process with the exit code's low byte.
extern "C" [[noreturn]] void DosRunProgram() {
  dos::StartHeap(dos::OffsetOf(__bss_end),
                 static_cast<uint16_t>(dos_memory_top - reinterpret_cast<uintptr_t>(__stack_size)));
  SetIoResult(0);
  SetFileMode(kAccessReadWrite);
  state.savedDivideVector = GetVector(0x00);
  state.savedBreakVector = GetVector(0x23);
  state.savedCriticalErrorVector = GetVector(0x24);
  SetVector(0x00, CodeAddress(&dos_divide_error_entry));
  SetVector(0x23, CodeAddress(&dos_break_entry));
  SetVector(0x24, CodeAddress(&dos_critical_error_entry));

  // Every halt and run-time error jumps back here; the run goes on where it
  // stood.
  dos_set_trap(&state.trap);
  RunMainAndExitChain(ProgramMain);
  dos::WriteScreenDumpIfAsked();
  // DOS puts back 23h and 24h itself from the PSP, interrupt 0 it does not;
  // all three go back as they were.
  SetVector(0x00, state.savedDivideVector);
  SetVector(0x23, state.savedBreakVector);
  SetVector(0x24, state.savedCriticalErrorVector);
  Registers r = dos::DosRegisters(static_cast<uint16_t>(0x4C00 | (exitChain.exitCode & 0xFF)));
  for (;;) CallInterrupt(0x21, r);
}
