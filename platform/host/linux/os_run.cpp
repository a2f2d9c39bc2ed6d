// The run time's operating-system side on Linux: sigsetjmp and siglongjmp
// (the jump may leave a signal handler, whose mask it restores), SIGFPE for
// a division by zero, SIGXFSZ ignored.
#include "platform/host/os_run.h"

#include <csetjmp>
#include <csignal>

extern char** environ;

namespace platform {
namespace host {
namespace {

struct OsRunState {
  void (*onDivision)(const void*) = nullptr;
  struct sigaction previousFpe {};
  struct sigaction previousLimit {};
  sigjmp_buf* target = nullptr;
};
OsRunState osRun;

void OnDivisionByZero(int, siginfo_t* info, void*) { osRun.onDivision(info ? info->si_addr : nullptr); }

}  // namespace

void OsRunBegin(void (*onDivision)(const void* address)) {
  osRun.onDivision = onDivision;
  struct sigaction action {};
  action.sa_sigaction = OnDivisionByZero;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, &osRun.previousFpe);
  // The run may be inside the process of a test: a file-size limit must not
  // end that process.
  struct sigaction ignoreLimit {};
  ignoreLimit.sa_handler = SIG_IGN;
  sigemptyset(&ignoreLimit.sa_mask);
  sigaction(SIGXFSZ, &ignoreLimit, &osRun.previousLimit);
}

void OsRunEnd() {
  sigaction(SIGFPE, &osRun.previousFpe, nullptr);
  sigaction(SIGXFSZ, &osRun.previousLimit, nullptr);
}

void OsRunJumpingBack(void (*step)(void*), void* context) {
  sigjmp_buf target;
  sigjmp_buf* outer = osRun.target;
  osRun.target = &target;
  (void)sigsetjmp(target, 1);
  step(context);
  osRun.target = outer;
}

bool OsJumpTargetSet() { return osRun.target != nullptr; }

void OsJumpBack() { siglongjmp(*osRun.target, 1); }

const char* const* OsEnvironment() { return environ; }

}  // namespace host
}  // namespace platform
