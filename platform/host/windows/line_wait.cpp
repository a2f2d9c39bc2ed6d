// The machine's wait on Windows: the lines' reader and writer threads set
// one event when something came, a console event sets another.
#include "platform/host/devices/line_wait.h"

#include "platform/host/windows/wake_events.h"
#include "platform/host/windows/windows_api.h"

namespace platform {
namespace host {

HANDLE LineActivityEvent() {
  static HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  return event;
}

void WaitOnLines(LineBackEnd* const*, size_t, uint64_t nanoseconds) {
  if (EndSignalPending()) return;
  // Rounded up: a wait that ends early would come back at once for the
  // rest, again and again.
  uint64_t milliseconds = (nanoseconds + 999999) / 1000000;
  DWORD timeout = milliseconds > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(milliseconds);
  HANDLE events[2] = {LineActivityEvent(), EndSignalEvent()};
  WaitForMultipleObjects(events[1] != nullptr ? 2 : 1, events, FALSE, timeout);
}

}  // namespace host
}  // namespace platform
