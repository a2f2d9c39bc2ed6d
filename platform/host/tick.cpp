// The BIOS timer tick on the host, counted from the host's clock: 1193182 /
// 65536 ticks a second, as the PC's timer gives them.
#include "platform/tick.h"

#include <ctime>

#include "platform/host/devices/machine_events.h"
#include "platform/host/devices/machine_time.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_screen.h"
#include "platform/host/screen_renderer.h"

namespace platform {
namespace {

constexpr uint64_t kTimerHz = 1193182;
constexpr uint64_t kTimerPeriodsPerTick = 65536;

uint64_t TicksAt(uint64_t ms) { return ms * kTimerHz / (kTimerPeriodsPerTick * 1000); }

// The first millisecond at which `tick` has begun.
uint64_t MillisecondOfTick(uint64_t tick) {
  uint64_t ms = tick * kTimerPeriodsPerTick * 1000 / kTimerHz;
  while (TicksAt(ms) < tick) ++ms;
  return ms;
}

}  // namespace

uint32_t TickCount() { return static_cast<uint32_t>(TicksAt(host::HostMilliseconds())); }

namespace {

// The machine time at which the next tick begins; the screen is brought up
// to date first, since the process may now sleep.
uint64_t NextTickAt() {
  if (!host::HostClockFixed()) host::FlushScreenOutput();
  uint64_t nowMs = host::HostMilliseconds();
  uint64_t untilTick = (MillisecondOfTick(TicksAt(nowMs) + 1) - nowMs) * 1000000u;
  return host::MachineNanoseconds() + untilTick;
}

}  // namespace

void IdleUntilNextEvent() {
  // The next event of the machine or of a line, at the latest the next tick:
  // on the fixed clock the virtual time moves to it, on the real clock the
  // process waits for it in poll.
  host::WaitForMachineEvent(NextTickAt());
}

namespace host {

void WaitOutTimeSlice() { ReleaseTimeSlice(NextTickAt()); }

}  // namespace host
}  // namespace platform
