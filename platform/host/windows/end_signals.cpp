// The console events that end a run on Windows, as the signals do on Linux:
// Ctrl-C and Ctrl-Break end it with 255 (as SIGINT, and Ctrl-Break on DOS),
// the console's closing, a log-off or a shut-down as a hang-up (as SIGHUP:
// the kit's lost caller). The handler runs on a thread of its own: it only
// records the event and wakes the machine's waits; the program ends at the
// next point where the platform may end it, through its exit steps. Windows
// ends the process once a close handler returns, so that one waits (up to
// the few seconds Windows gives) for the run to finish.
#include "platform/host/end_signals.h"

#include "platform/host/host_runtime.h"
#include "platform/host/windows/wake_events.h"
#include "platform/host/windows/windows_api.h"

namespace platform {
namespace host {
namespace {

enum EndEvent : LONG { kNoEnd = 0, kInterrupted = 1, kHungUp = 2 };
// Windows waits 5 seconds for a close handler before it ends the process.
constexpr DWORD kCloseWaitMs = 4500;

struct EndSignalState {
  volatile LONG pending = kNoEnd;  // the first event not yet acted on
  HANDLE wake = nullptr;           // set while one is pending
  HANDLE runEnded = nullptr;       // set when the run's exit steps are done
  bool installed = false;
};
EndSignalState endSignals;

void Record(EndEvent event) {
  InterlockedCompareExchange(&endSignals.pending, event, kNoEnd);
  if (endSignals.wake != nullptr) {
    SetEvent(endSignals.wake);
    SetEvent(LineActivityEvent());
  }
}

BOOL WINAPI OnConsoleEvent(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      Record(kInterrupted);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      Record(kHungUp);
      WaitForSingleObject(endSignals.runEnded, kCloseWaitMs);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void InstallEndSignalHandlers() {
  if (endSignals.installed) return;
  endSignals.wake = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  endSignals.runEnded = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  endSignals.pending = kNoEnd;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  endSignals.installed = true;
}

void RemoveEndSignalHandlers() {
  if (!endSignals.installed) return;
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  SetEvent(endSignals.runEnded);
  endSignals.installed = false;
}

void ForgetEndSignal() {
  endSignals.pending = kNoEnd;
  if (endSignals.wake != nullptr) ResetEvent(endSignals.wake);
}

HANDLE EndSignalEvent() { return endSignals.wake; }

bool EndSignalPending() { return endSignals.pending != kNoEnd; }

void ActOnEndSignal() {
  LONG event = endSignals.pending;
  if (event == kNoEnd || !RunMayEndHere()) return;
  endSignals.pending = kNoEnd;
  ResetEvent(endSignals.wake);
  EndRunForSignal(event == kHungUp);
}

}  // namespace host
}  // namespace platform
