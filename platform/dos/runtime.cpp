// The run time on DOS: the command tail and argument zero, the environment,
// the exit chain with halts, run-time errors and Ctrl-Break, and the end of
// the process.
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

// PSP offsets: the environment's segment and the command tail (a length
// byte, then the text up to a CR).
constexpr uint16_t kPspEnvironment = 0x2C;
constexpr uint16_t kPspTailLength = 0x80;
constexpr uint16_t kPspTail = 0x81;
constexpr uint16_t kMaxTail = 127;

uint16_t EnvironmentSegment() { return ReadFarWord(dos_psp_segment, kPspEnvironment); }

// Offset just past the environment strings' closing empty string, where
// DOS 3 and later keep a count word and the program's full path.
uint16_t EnvironmentEnd() {
  uint16_t segment = EnvironmentSegment();
  uint16_t at = 0;
  while (ReadFarByte(segment, at) != 0) {
    while (ReadFarByte(segment, at) != 0) ++at;
    ++at;
  }
  return static_cast<uint16_t>(at + 1);
}

// Copies the NUL-terminated far string at segment:offset.
void CopyFarString(uint16_t segment, uint16_t offset, char* buffer, uint16_t capacity, uint16_t* length) {
  uint16_t n = 0;
  for (uint8_t ch; (ch = ReadFarByte(segment, static_cast<uint16_t>(offset + n))) != 0; ++n) {
    if (n < capacity) buffer[n] = static_cast<char>(ch);
  }
  *length = n < capacity ? n : capacity;
}

bool IsSeparator(uint8_t ch) { return ch == ' ' || ch == '\t'; }

// Finds argument `index` (1-based) in the command tail: its start and length.
bool FindTailArgument(int index, uint16_t* start, uint16_t* length) {
  uint16_t tailLength = ReadFarByte(dos_psp_segment, kPspTailLength);
  if (tailLength > kMaxTail) tailLength = kMaxTail;
  uint16_t at = 0;
  int found = 0;
  for (;;) {
    while (at < tailLength && IsSeparator(ReadFarByte(dos_psp_segment, static_cast<uint16_t>(kPspTail + at))))
      ++at;
    if (at >= tailLength) return false;
    uint8_t first = ReadFarByte(dos_psp_segment, static_cast<uint16_t>(kPspTail + at));
    if (first == '\r') return false;
    uint16_t begin = at;
    while (at < tailLength) {
      uint8_t ch = ReadFarByte(dos_psp_segment, static_cast<uint16_t>(kPspTail + at));
      if (IsSeparator(ch) || ch == '\r') break;
      ++at;
    }
    if (++found == index) {
      *start = static_cast<uint16_t>(kPspTail + begin);
      *length = static_cast<uint16_t>(at - begin);
      return true;
    }
  }
}

// A code address as the report shows it: the segment counted from the
// program's own code segment, so the figure matches the link map.
uint32_t ProgramAddress(uint16_t segment, uint16_t offset) {
  return MakeFarPointer(static_cast<uint16_t>(segment - dos::CodeSegment()), offset);
}

}  // namespace

int ArgCount() {
  int count = 0;
  uint16_t start, length;
  while (FindTailArgument(count + 1, &start, &length)) ++count;
  return count;
}

bool GetArg(int index, char* buffer, uint16_t capacity, uint16_t* length) {
  *length = 0;
  if (index < 0) return false;
  if (index == 0) {
    uint16_t at = EnvironmentEnd();
    // A count word of at least 1 says the program's path follows.
    if (ReadFarWord(EnvironmentSegment(), at) == 0) return true;
    CopyFarString(EnvironmentSegment(), static_cast<uint16_t>(at + 2), buffer, capacity, length);
    return true;
  }
  uint16_t start, size;
  if (!FindTailArgument(index, &start, &size)) return false;
  uint16_t n = size < capacity ? size : capacity;
  for (uint16_t i = 0; i < n; ++i)
    buffer[i] = static_cast<char>(ReadFarByte(dos_psp_segment, static_cast<uint16_t>(start + i)));
  *length = n;
  return true;
}

bool GetEnvEntry(int index, char* buffer, uint16_t capacity, uint16_t* length) {
  *length = 0;
  if (index < 0) return false;
  uint16_t segment = EnvironmentSegment();
  uint16_t at = 0;
  for (int i = 0; i < index; ++i) {
    if (ReadFarByte(segment, at) == 0) return false;
    while (ReadFarByte(segment, at) != 0) ++at;
    ++at;
  }
  if (ReadFarByte(segment, at) == 0) return false;
  CopyFarString(segment, at, buffer, capacity, length);
  return true;
}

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
