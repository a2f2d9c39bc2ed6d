// The run time in 32-bit protected mode: the exit chain with halts and
// run-time errors (processor exceptions among them), Ctrl-Break as the
// loader counts it, and the end of the process through the loader, which
// gives back the extended memory and returns to real mode. The arguments and
// the environment are read as on real-mode DOS (program_arguments.cpp).
#include "platform/runtime.h"

#include "platform/common/exit_chain.h"
#include "platform/dos/dos_platform.h"
#include "platform/dos32/dos32_platform.h"
#include "platform/dos_files.h"

// Set by the start-up code from the loader's record; read by the argument
// and environment code shared with real-mode DOS.
extern "C" {
uint16_t dos_psp_segment;

// Where a halt resumes: the registers C++ code keeps across calls, the
// stack pointer and the return address of dos32_set_trap.
struct Dos32Trap {
  uint32_t ebx, esi, edi, ebp, esp, eip;
};
__attribute__((regparm(3))) int dos32_set_trap(Dos32Trap* trap) __attribute__((returns_twice));
__attribute__((regparm(3))) [[noreturn]] void dos32_jump_to_trap(Dos32Trap* trap);
void dos32_fault_entry();
}

namespace platform {
namespace {

Dos32Trap trap;

// Processor exceptions as run-time errors.
constexpr uint8_t kDivideErrorVector = 0;
constexpr uint8_t kDivisionByZero = 200;
constexpr uint8_t kGeneralProtectionFault = 216;

}  // namespace

void JumpToExitChain() { dos32_jump_to_trap(&trap); }

// The error address is the code's linear address, as the link map shows it.
__attribute__((noinline)) void RunError(uint8_t code) {
  EndWithRunError(code, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(__builtin_return_address(0))));
}

}  // namespace platform

using namespace platform;

// The loader hands a processor exception here (traps.S): the vector and the
// failing instruction's address.
extern "C" __attribute__((regparm(3))) [[noreturn]] void Dos32Fault(uint32_t vector, uint32_t address) {
  EndWithRunError(vector == kDivideErrorVector ? kDivisionByZero : kGeneralProtectionFault, address);
}

// Called by the start-up code once .bss and the constructors are set up.
// Runs the main logic, then the exit chain, reports an error still pending,
// and ends the process with the exit code's low byte.
extern "C" [[noreturn]] void Dos32RunProgram() {
  dos32::LoaderInterface& loader = dos32::Loader();
  dos_psp_segment = loader.pspSegment;
  dos32::StartHeap(loader.heapStart, loader.heapEnd);
  loader.faultHook = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&dos32_fault_entry));
  SetIoResult(0);
  SetFileMode(kAccessReadWrite);

  // Every halt and run-time error jumps back here; the run goes on where it
  // stood.
  dos32_set_trap(&trap);
  RunMainAndExitChain(ProgramMain);
  dos::WriteScreenDumpIfAsked();
  struct {
    uint32_t offset;
    uint16_t selector;
  } __attribute__((packed)) exit = {loader.exitOffset, loader.callSelector};
  uint32_t code = static_cast<uint8_t>(exitChain.exitCode);
  __asm__ __volatile__("lcall *%0" : : "m"(exit), "a"(code) : "memory");
  __builtin_unreachable();
}
