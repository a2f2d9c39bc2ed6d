// The run time on the host: arguments, environment, the exit chain, halts and
// run-time errors, the heap. A halt is a jump back to the loop that runs the
// exit chain, as the DOS run time does it; kit code keeps no state that needs
// unwinding.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/common/exit_chain.h"
#include "platform/dos_files.h"
#include "platform/host/end_signals.h"
#include "platform/host/host_files.h"
#include "platform/host/host_runtime.h"
#include "platform/host/os_run.h"
#include "platform/screen.h"

namespace platform {
namespace {

struct RunTimeState {
  int argc = 0;
  const char* const* argv = nullptr;
  const char* const* envp = nullptr;
  HeapErrorHook heapHook = nullptr;
  long heapLeft = -1;  // bytes the heap may still hand out; -1 unlimited
};
RunTimeState state;

// A far address for the report: the host code address folded into a
// segment:offset pair that is never null.
uint32_t FarAddressOf(const void* address) {
  uintptr_t a = reinterpret_cast<uintptr_t>(address);
  uint16_t offset = static_cast<uint16_t>(a & 0xFFFF);
  uint16_t segment = static_cast<uint16_t>(((a >> 16) & 0x0FFF) | 0x1000);
  return (static_cast<uint32_t>(segment) << 16) | offset;
}

void OnDivisionByZero(const void* address) { EndWithRunError(200, FarAddressOf(address)); }

void RunMainLogicAndExitChain(void* mainLogic) {
  RunMainAndExitChain(reinterpret_cast<void (*)()>(mainLogic));
}

}  // namespace

void JumpToExitChain() {
  if (!host::OsJumpTargetSet()) {
    // Called outside RunProgram: there is no chain to run.
    std::fflush(stdout);
    std::exit(exitChain.exitCode & 0xFF);
  }
  host::OsJumpBack();
}

int ArgCount() { return state.argc > 0 ? state.argc - 1 : 0; }

namespace {
bool CopyOut(const char* text, char* buffer, uint16_t capacity, uint16_t* length) {
  size_t n = std::strlen(text);
  if (n > capacity) n = capacity;
  std::memcpy(buffer, text, n);
  *length = static_cast<uint16_t>(n);
  return true;
}
}  // namespace

bool GetArg(int index, char* buffer, uint16_t capacity, uint16_t* length) {
  *length = 0;
  if (index < 0 || index >= state.argc || state.argv == nullptr) return false;
  return CopyOut(state.argv[index], buffer, capacity, length);
}

bool GetEnvEntry(int index, char* buffer, uint16_t capacity, uint16_t* length) {
  *length = 0;
  const char* const* env = state.envp ? state.envp : host::OsEnvironment();
  if (env == nullptr || index < 0) return false;
  for (int i = 0; i < index; ++i)
    if (env[i] == nullptr) return false;
  if (env[index] == nullptr) return false;
  return CopyOut(env[index], buffer, capacity, length);
}

__attribute__((noinline)) void RunError(uint8_t code) {
  EndWithRunError(code, FarAddressOf(__builtin_return_address(0)));
}

void SetHeapErrorHook(HeapErrorHook hook) { state.heapHook = hook; }

void* GetMem(uint16_t size) {
  for (;;) {
    void* block = nullptr;
    if (state.heapLeft < 0 || static_cast<long>(size) <= state.heapLeft) {
      block = std::malloc(size ? size : 1);
      if (block != nullptr && state.heapLeft >= 0) state.heapLeft -= size;
    }
    if (block != nullptr) return block;
    int answer = state.heapHook ? state.heapHook(size) : 0;
    if (answer == 1) return nullptr;
    if (answer != 2) RunError(203);
  }
}

void FreeMem(void* block, uint16_t size) {
  if (block == nullptr) return;
  std::free(block);
  if (state.heapLeft >= 0) state.heapLeft += size;
}

namespace host {

bool MainLogicRunning() { return exitChain.mainStarted && !exitChain.mainEnded; }

void SetHeapLimit(long bytes) { state.heapLeft = bytes < 0 ? -1 : bytes; }

int RunProgram(void (*mainLogic)(), int argc, const char* const* argv, const char* const* envp) {
  state = RunTimeState{};
  exitChain = ExitChainState{};
  state.argc = argc;
  state.argv = argv;
  state.envp = envp;
  SetIoResult(0);
  SetFileMode(2);
  SetHangupHook(nullptr);

  OsRunBegin(OnDivisionByZero);
  // Every halt and run-time error jumps back into the run, which goes on
  // where it stood.
  OsRunJumpingBack(RunMainLogicAndExitChain, reinterpret_cast<void*>(mainLogic));
  // DOS closes every handle a program leaves open when it ends.
  CloseAllHostFiles();
  ForgetEndSignal();
  OsRunEnd();
  int code = static_cast<uint16_t>(exitChain.exitCode);
  // Nothing of this run may be reached after it: the arguments and the jump
  // target belong to the caller's frame.
  state = RunTimeState{};
  exitChain = ExitChainState{};
  return code;
}

}  // namespace host
}  // namespace platform
