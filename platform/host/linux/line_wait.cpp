// The machine's wait on Linux: one ppoll over the lines' descriptors and
// the end signals' self-pipe.
#include "platform/host/devices/line_wait.h"

#include <poll.h>
#include <sys/prctl.h>

#include <ctime>
#include <vector>

#include "platform/host/devices/machine_time.h"
#include "platform/host/end_signals.h"

namespace platform {
namespace host {

static_assert(kLinePollInput == POLLIN && kLinePollOutput == POLLOUT, "the lines' events are poll's");

void WaitOnLines(LineBackEnd* const* lines, size_t count, uint64_t nanoseconds) {
  // A wait often ends a fraction of a millisecond away: the kernel's default
  // timer slack of 50 microseconds would make every such wait late.
  static const bool preciseTimers = prctl(PR_SET_TIMERSLACK, 1000UL) == 0;
  (void)preciseTimers;
  static std::vector<pollfd> fds;
  static std::vector<LineBackEnd*> polled;
  fds.clear();
  polled.clear();
  for (size_t i = 0; i < count; ++i) {
    short events = 0;
    int fd = lines[i]->PollDescriptor(&events);
    if (fd < 0 || events == 0) continue;
    fds.push_back(pollfd{fd, events, 0});
    polled.push_back(lines[i]);
  }
  // A signal that ends the run wakes the wait, whenever it came.
  size_t lineCount = fds.size();
  if (EndSignalDescriptor() >= 0) fds.push_back(pollfd{EndSignalDescriptor(), POLLIN, 0});
  timespec timeout{static_cast<time_t>(nanoseconds / 1000000000u),
                   static_cast<long>(nanoseconds % 1000000000u)};
  int ready = ppoll(fds.data(), fds.size(), &timeout, nullptr);
  DrainEndSignalDescriptor();
  if (ready < 0) return;  // a signal: the caller looks again
  uint64_t after = MachineNanoseconds();
  for (size_t i = 0; i < lineCount; ++i) polled[i]->Polled(fds[i].revents, after);
}

}  // namespace host
}  // namespace platform
