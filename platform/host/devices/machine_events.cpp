// The machine's event loop: devices are caught up event by event, and after
// each event the processor may take an interrupt.
#include "platform/host/devices/machine_events.h"

#include <poll.h>

#include <ctime>
#include <vector>

#include "platform/host/devices/interrupt_delivery.h"
#include "platform/host/devices/machine_time.h"
#include "platform/host/host_clock.h"

namespace platform {
namespace host {
namespace {

std::vector<ClockedDevice> clockedDevices;

uint64_t NextEvent() {
  uint64_t next = kNever;
  for (const ClockedDevice& device : clockedDevices) {
    uint64_t at = device.nextEventAt(device.ctx);
    if (at < next) next = at;
  }
  return next;
}

void ServiceLines(uint64_t now) {
  for (const ClockedDevice& device : clockedDevices)
    if (LineBackEnd* line = device.line ? device.line(device.ctx) : nullptr) line->Service(now);
}

// Catches every device up to `target`, one event at a time.
void CatchUpTo(uint64_t target) {
  ServiceLines(target);
  for (;;) {
    uint64_t next = NextEvent();
    if (next > target) break;
    BeginCatchUpAt(next);
    // A device list copy: a handler may not add devices, but stay safe.
    std::vector<ClockedDevice> devices = clockedDevices;
    for (const ClockedDevice& device : devices) device.advanceTo(device.ctx, next);
    DeliverInterrupts();
  }
  BeginCatchUpAt(target);
  std::vector<ClockedDevice> devices = clockedDevices;
  for (const ClockedDevice& device : devices) device.advanceTo(device.ctx, target);
  DeliverInterrupts();
  EndCatchUp();
}

// Waits on the real clock until `until` or until a line has something.
void PollLines(uint64_t until) {
  uint64_t now = MachineNanoseconds();
  if (until <= now) return;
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
  CatchUpTo(MachineNanoseconds());
}

void RunMachineUntil(uint64_t when) {
  for (;;) {
    SyncMachine();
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
  SyncMachine();
  uint64_t next = NextEvent();
  uint64_t stop = next < bound ? next : bound;
  if (HostClockFixed())
    MoveFixedClockTo(stop);
  else
    PollLines(stop);
  SyncMachine();
}

}  // namespace host
}  // namespace platform
