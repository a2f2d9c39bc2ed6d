// The machine's nanosecond time over the host's millisecond clock.
#include "platform/host/devices/machine_time.h"

#include "platform/host/host_clock.h"
#include "platform/host/os_clock.h"

namespace platform {
namespace host {
namespace {

constexpr uint64_t kNsPerMs = 1000000;

struct MachineTimeState {
  uint64_t offset = 0;        // machine time minus host time
  uint64_t latest = 0;        // the latest machine time handed out
  uint64_t fixedMs = kNever;  // the fixed clock's millisecond that `fixedNs` lies in
  uint64_t fixedNs = 0;       // nanoseconds past `fixedMs`
  bool catchingUp = false;
  uint64_t catchUpAt = 0;
  uint64_t spentUntil = 0;   // where time a handler spent has brought the machine
  uint64_t hostReading = 0;  // the real clock's latest reading
};
MachineTimeState timeState;

uint64_t HostNanoseconds() {
  if (HostClockFixed()) {
    uint64_t ms = HostMilliseconds();
    return ms * kNsPerMs + (ms == timeState.fixedMs ? timeState.fixedNs : 0);
  }
  timeState.hostReading = OsMonotonicNanoseconds();
  return timeState.hostReading;
}

// The machine's time moves on to `when`: the fixed clock is set there, the
// real one runs that far ahead of the host's (the next reading carries the
// offset on).
void RunAheadTo(uint64_t when) {
  if (HostClockFixed())
    MoveFixedClockTo(when);
  else
    timeState.latest = when;
}

}  // namespace

uint64_t MachineNanoseconds() {
  if (timeState.catchingUp) return timeState.catchUpAt;
  uint64_t now = HostNanoseconds() + timeState.offset;
  if (now < timeState.latest) {
    timeState.offset += timeState.latest - now;
    now = timeState.latest;
  }
  timeState.latest = now;
  return now;
}

uint64_t LatestHostReading() { return timeState.hostReading; }

uint64_t LatestMachineNanoseconds() { return timeState.catchingUp ? timeState.catchUpAt : timeState.latest; }

void MoveFixedClockTo(uint64_t when) {
  if (!HostClockFixed()) return;
  uint64_t now = MachineNanoseconds();
  if (when <= now) return;
  uint64_t hostTarget = when - timeState.offset;
  uint64_t targetMs = hostTarget / kNsPerMs;
  uint64_t currentMs = HostMilliseconds();
  if (targetMs > currentMs) AdvanceHostClock(targetMs - currentMs);
  timeState.fixedMs = targetMs;
  timeState.fixedNs = hostTarget % kNsPerMs;
  timeState.latest = when;
}

void SpendMachineTime(uint64_t nanoseconds) {
  if (timeState.catchingUp) {
    timeState.catchUpAt += nanoseconds;
    if (timeState.catchUpAt > timeState.spentUntil) timeState.spentUntil = timeState.catchUpAt;
    return;
  }
  RunAheadTo(MachineNanoseconds() + nanoseconds);
}

void BeginCatchUpAt(uint64_t when) {
  timeState.catchingUp = true;
  timeState.catchUpAt = when > timeState.spentUntil ? when : timeState.spentUntil;
}

void EndCatchUp() {
  timeState.catchingUp = false;
  // Against the latest time, not a new reading of the clock: a moment
  // between the two is overtaken by the next reading anyway.
  if (timeState.spentUntil > timeState.latest) RunAheadTo(timeState.spentUntil);
}

bool CatchingUp() { return timeState.catchingUp; }

}  // namespace host
}  // namespace platform
