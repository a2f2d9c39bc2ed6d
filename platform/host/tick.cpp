// The BIOS timer tick on the host, counted from the host's clock: 1193182 /
// 65536 ticks a second, as the PC's timer gives them.
#include "platform/tick.h"

#include <ctime>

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

void IdleUntilNextEvent() {
  // Until the machine has events of its own, the next event is the next tick.
  uint64_t now = host::HostMilliseconds();
  uint64_t next = MillisecondOfTick(TicksAt(now) + 1);
  host::AdvanceHostClock(next - now);
}

}  // namespace platform
