// Raw mode for the terminal keyboard and the clean-up that undoes it. The
// signal that interrupts a program (Ctrl-C stays a signal, as a person on
// the host expects) must not leave the shell with an unechoed keyboard or
// with the terminal's line wrap off, so fatal signals restore the terminal
// and then end the process as they would have.
#include "platform/host/terminal_mode.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace platform {
namespace host {
namespace {

struct TerminalModeState {
  bool raw = false;
  termios saved{};
  volatile sig_atomic_t displayChanged = 0;
  bool handlersInstalled = false;
};
TerminalModeState terminalMode;

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void OnFatalSignal(int signalNumber) {
  RestoreTerminal();  // only async-signal-safe calls inside
  std::signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

void InstallHandlers() {
  if (terminalMode.handlersInstalled) return;
  terminalMode.handlersInstalled = true;
  std::atexit(RestoreTerminal);
  for (int signalNumber : kFatalSignals) {
    struct sigaction previous {};
    sigaction(signalNumber, nullptr, &previous);
    if (previous.sa_handler != SIG_DFL) continue;  // someone else looks after it
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
  }
}

}  // namespace

bool EnterRawKeyboard() {
  if (terminalMode.raw) return true;
  if (!isatty(0) || tcgetattr(0, &terminalMode.saved) != 0) return false;
  termios raw = terminalMode.saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  InstallHandlers();
  if (tcsetattr(0, TCSANOW, &raw) != 0) return false;
  terminalMode.raw = true;
  return true;
}

bool RawKeyboardActive() { return terminalMode.raw; }

void SetDisplayModesChanged(bool changed) {
  if (changed) InstallHandlers();
  terminalMode.displayChanged = changed ? 1 : 0;
}

void RestoreTerminal() {
  if (terminalMode.displayChanged) {
    static const char reset[] = "\x1b[0m\x1b[?7h";
    ssize_t ignored = ::write(1, reset, sizeof reset - 1);
    (void)ignored;
    terminalMode.displayChanged = 0;
  }
  if (terminalMode.raw) {
    tcsetattr(0, TCSANOW, &terminalMode.saved);
    terminalMode.raw = false;
  }
}

long ReadTerminalBytes(uint8_t* buffer, size_t size, int timeoutMs) {
  if (!terminalMode.raw) return -1;
  pollfd fd{0, POLLIN, 0};
  int ready;
  do {
    ready = poll(&fd, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return -1;
  if (ready == 0) return 0;
  ssize_t n;
  do {
    n = ::read(0, buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && errno == EAGAIN) return 0;
  if (n <= 0) return -1;  // end of input: the terminal hung up
  return n;
}

}  // namespace host
}  // namespace platform
