// The machine's event loop: devices are caught up event by event, and after
// each event the processor may take an interrupt.
#include "platform/host/devices/machine_events.h"

#include <poll.h>
#include <sys/prctl.h>

#include <ctime>
#include <vector>

#include "platform/host/devices/interrupt_delivery.h"
#include "platform/host/devices/machine_time.h"
#include "platform/host/host_clock.h"

namespace platform {
namespace host {
namespace {

std::vector<ClockedDevice> clockedDevices;

// A port access looks at the lines at most this often; waits always do.
// Reading a descriptor at every register access would cost a system call
// each, and a character takes 87 microseconds even at 115200 baud.
constexpr uint64_t kLineServiceInterval = 50000;  // ns
uint64_t linesServicedAt = 0;

uint64_t NextEvent() {
  uint64_t next = kNever;
  for (const ClockedDevice& device : clockedDevices) {
    uint64_t at = device.nextEventAt(device.ctx);
    if (at < next) next = at;
  }
  return next;
}

void ServiceLines(uint64_t now) {
  linesServicedAt = now;
  for (const ClockedDevice& device : clockedDevices)
    if (LineBackEnd* line = device.line ? device.line(device.ctx) : nullptr) line->Service(now);
}

void AdvanceAllTo(uint64_t when) {
  BeginCatchUpAt(when);
  // By index: a handler run on the way may take a device away.
  for (size_t i = 0; i < clockedDevices.size(); ++i) clockedDevices[i].advanceTo(clockedDevices[i].ctx, when);
}

// Catches every device up to `target`, one event at a time.
void CatchUpTo(uint64_t target, bool lookAtLines) {
  if (lookAtLines) ServiceLines(target);
  for (;;) {
    uint64_t next = NextEvent();
    if (next > target) break;
    AdvanceAllTo(next);
    DeliverInterrupts();
  }
  AdvanceAllTo(target);
  DeliverInterrupts();
  EndCatchUp();
  if (lookAtLines) ServiceLines(target);  // what was sent on the way goes out now, not at the next wake-up
}

// Waits on the real clock until `until` or until a line has something.
void PollLines(uint64_t until) {
  uint64_t now = MachineNanoseconds();
  if (until <= now) return;
  // The next character is often less than 100 microseconds away: the
  // kernel's default timer slack of 50 would make every such wait late.
  static const bool preciseTimers = prctl(PR_SET_TIMERSLACK, 1000UL) == 0;
  (void)preciseTimers;
  std::vector<pollfd> fds;
  for (const ClockedDevice& device : clockedDevices) {
    LineBackEnd* line = device.line ? device.line(device.ctx) : nullptr;
    short events = 0;
    int fd = line ? line->PollDescriptor(&events) : -1;
    if (fd >= 0 && events != 0) fds.push_back(pollfd{fd, events, 0});
  }
  uint64_t wait = until - now;
  timespec timeout{static_cast<time_t>(wait / 1000000000u), static_cast<long>(wait % 1000000000u)};
  ppoll(fds.data(), fds.size(), &timeout, nullptr);
}

}  // namespace

void AddClockedDevice(const ClockedDevice& device) { clockedDevices.push_back(device); }

void RemoveClockedDevice(void* ctx) {
  for (size_t i = clockedDevices.size(); i-- > 0;)
    if (clockedDevices[i].ctx == ctx) clockedDevices.erase(clockedDevices.begin() + static_cast<long>(i));
}

void RemoveAllClockedDevices() { clockedDevices.clear(); }

void SyncMachine() {
  if (CatchingUp()) return;
  uint64_t now = MachineNanoseconds();
  CatchUpTo(now, now - linesServicedAt >= kLineServiceInterval);
}

namespace {
// A wait's catching up always looks at the lines.
void SyncMachineAndLines() {
  if (CatchingUp()) return;
  CatchUpTo(MachineNanoseconds(), true);
}
}  // namespace

void RunMachineUntil(uint64_t when) {
  // Inside an interrupt handler time cannot pass: the handler would wait for
  // itself.
  if (CatchingUp()) return;
  for (;;) {
    SyncMachineAndLines();
    uint64_t now = MachineNanoseconds();
    if (now >= when) return;
    uint64_t next = NextEvent();
    uint64_t stop = next < when ? next : when;
    if (HostClockFixed())
      MoveFixedClockTo(stop);
    else
      PollLines(stop);
  }
}

void WaitForMachineEvent(uint64_t bound) {
  if (CatchingUp()) return;
  SyncMachineAndLines();
  uint64_t next = NextEvent();
  uint64_t stop = next < bound ? next : bound;
  if (HostClockFixed())
    MoveFixedClockTo(stop);
  else
    PollLines(stop);
  SyncMachineAndLines();
}

}  // namespace host
}  // namespace platform
