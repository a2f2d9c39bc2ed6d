// SIGHUP, SIGINT and SIGTERM, recorded by an async-signal-safe handler (one
// word of state and a byte down a pipe) and acted on later, at a point
// where ending the program through its exit steps is safe.
#include "platform/host/end_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/host/host_runtime.h"

namespace platform {
namespace host {
namespace {

constexpr int kEndSignals[] = {SIGHUP, SIGINT, SIGTERM};
constexpr size_t kEndSignalCount = sizeof kEndSignals / sizeof kEndSignals[0];

struct EndSignalState {
  volatile sig_atomic_t pending = 0;  // the first signal not yet acted on
  volatile sig_atomic_t hungUp = 0;   // a SIGHUP has come in this run
  int wakeRead = -1;                  // a self-pipe: a wait polls its read end
  int wakeWrite = -1;
  bool installed = false;
  struct sigaction previous[kEndSignalCount];
};
EndSignalState endSignals;

void OnEndSignal(int signalNumber) {
  int savedErrno = errno;
  if (endSignals.pending == 0) endSignals.pending = signalNumber;
  if (signalNumber == SIGHUP) endSignals.hungUp = 1;
  if (endSignals.wakeWrite >= 0) {
    char wake = 1;
    ssize_t ignored = write(endSignals.wakeWrite, &wake, 1);
    (void)ignored;
  }
  errno = savedErrno;
}

}  // namespace

void InstallEndSignalHandlers() {
  if (endSignals.installed) return;
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    endSignals.wakeRead = fds[0];
    endSignals.wakeWrite = fds[1];
  }
  endSignals.pending = 0;
  endSignals.hungUp = 0;
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  // Calls a signal interrupts carry on; a wait in poll returns and looks.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signalNumber : kEndSignals) sigaddset(&action.sa_mask, signalNumber);
  for (size_t i = 0; i < kEndSignalCount; ++i) sigaction(kEndSignals[i], &action, &endSignals.previous[i]);
  endSignals.installed = true;
}

void RemoveEndSignalHandlers() {
  if (!endSignals.installed) return;
  for (size_t i = 0; i < kEndSignalCount; ++i) sigaction(kEndSignals[i], &endSignals.previous[i], nullptr);
  close(endSignals.wakeRead);
  close(endSignals.wakeWrite);
  endSignals = EndSignalState{};
}

void ForgetEndSignal() {
  endSignals.pending = 0;
  endSignals.hungUp = 0;
}

bool HangupSignalled() { return endSignals.hungUp != 0; }

int EndSignalDescriptor() { return endSignals.wakeRead; }

void DrainEndSignalDescriptor() {
  if (endSignals.wakeRead < 0) return;
  char bytes[16];
  while (read(endSignals.wakeRead, bytes, sizeof bytes) > 0) {
  }
}

void ActOnEndSignal() {
  int signalNumber = endSignals.pending;
  if (signalNumber == 0 || !RunMayEndHere()) return;
  endSignals.pending = 0;
  EndRunForSignal(signalNumber == SIGHUP);
}

}  // namespace host
}  // namespace platform
