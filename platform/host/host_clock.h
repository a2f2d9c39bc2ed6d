// The host's clock as the other host devices see it.
#pragma once
#include <cstdint>

namespace platform {
namespace host {

// Milliseconds on the host's clock: the virtual time when the clock is fixed,
// otherwise a monotonic count since the process started.
uint64_t HostMilliseconds();

// Lets `milliseconds` pass: the virtual time moves on a fixed clock, the
// process sleeps on the real one (after bringing the screen output up to date).
void AdvanceHostClock(uint64_t milliseconds);

// Whether the clock is fixed (virtual time that only waits move).
bool HostClockFixed();

// Fixes the clock when GANTRY_CLOCK names a time. At the clock's first use
// this happens only if nothing has chosen the clock yet; at the start of a
// session the variable, when set, always decides.
void ConfigureClockFromEnvironment(bool sessionStart = false);

}  // namespace host
}  // namespace platform
