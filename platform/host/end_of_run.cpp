// Where and how a signal (or a console event) ends a run, on every
// operating system.
#include "platform/common/exit_chain.h"
#include "platform/host/devices/machine_time.h"
#include "platform/host/end_signals.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_runtime.h"

namespace platform {
namespace host {
namespace {

constexpr uint16_t kInterruptedExitCode = 255;  // as Ctrl-Break ends a program on DOS

}  // namespace

bool RunMayEndHere() {
  // Nor while a call shows the program's buffer to a resident handler: the
  // call would never take it back.
  return MainLogicRunning() && InterruptsEnabled() && !CatchingUp() && !CallBufferShown();
}

void EndRunForSignal(bool hangUp) {
  if (hangUp) {
    HangupHook hook = GetHangupHook();
    if (hook != nullptr) hook();
  }
  Halt(kInterruptedExitCode);
}

}  // namespace host
}  // namespace platform
