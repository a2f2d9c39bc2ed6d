// The run time's operating-system side on Windows. The jump back is GCC's
// own setjmp and longjmp, which restore registers and unwind nothing (the C
// library's longjmp would unwind every frame in between). A division by zero
// is a structured exception: a vectored handler sends the faulting thread on
// to the run's handler in place of the instruction, on its own stack, so the
// run ends from an ordinary call and not from inside the exception's
// dispatch. Windows has no file-size limit signal.
#include "platform/host/os_run.h"

#include <cstdlib>

#include "platform/host/windows/windows_api.h"

namespace platform {
namespace host {
namespace {

struct OsRunState {
  void (*onDivision)(const void*) = nullptr;
  PVOID handler = nullptr;
  void** target = nullptr;  // a __builtin_setjmp buffer of five words
};
OsRunState osRun;

void DivisionTrap(const void* address) { osRun.onDivision(address); }

LONG CALLBACK OnException(EXCEPTION_POINTERS* exception) {
  if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_INT_DIVIDE_BY_ZERO ||
      osRun.onDivision == nullptr)
    return EXCEPTION_CONTINUE_SEARCH;
  CONTEXT* context = exception->ContextRecord;
  // As if the faulting instruction had called DivisionTrap: its argument in
  // RCX, the stack below the thread's with the room the calling convention
  // gives a callee, aligned as at a function's entry.
  context->Rcx = reinterpret_cast<DWORD64>(exception->ExceptionRecord->ExceptionAddress);
  context->Rsp = ((context->Rsp - 256) & ~static_cast<DWORD64>(15)) - 8;
  context->Rip = reinterpret_cast<DWORD64>(&DivisionTrap);
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

void OsRunBegin(void (*onDivision)(const void* address)) {
  osRun.onDivision = onDivision;
  if (osRun.handler == nullptr) osRun.handler = AddVectoredExceptionHandler(1, OnException);
}

void OsRunEnd() {
  if (osRun.handler != nullptr) RemoveVectoredExceptionHandler(osRun.handler);
  osRun.handler = nullptr;
  osRun.onDivision = nullptr;
}

void OsRunJumpingBack(void (*step)(void*), void* context) {
  void* target[5];
  void** outer = osRun.target;
  osRun.target = target;
  (void)__builtin_setjmp(target);
  step(context);
  osRun.target = outer;
}

bool OsJumpTargetSet() { return osRun.target != nullptr; }

void OsJumpBack() { __builtin_longjmp(osRun.target, 1); }

const char* const* OsEnvironment() { return _environ; }

}  // namespace host
}  // namespace platform
