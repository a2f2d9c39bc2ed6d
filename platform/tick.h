// A monotonic tick for timeouts: the BIOS timer tick, about 18.2 a second
// (65536 periods of the 1.193182 MHz timer). It does not go back at
// midnight, and it moves only while time passes: on the host's fixed clock,
// only when a platform wait or a test moves the virtual time.
#pragma once
#include "platform/types.h"

namespace platform {

// Ticks since some point before the program started.
uint32_t TickCount();

// The number of ticks in `milliseconds`, rounded up (at least 1 for a
// non-zero time), for bounding a wait.
inline uint32_t TicksFor(uint32_t milliseconds) {
  // 1 tick = 54.9254 ms; 1000 ms = 18.2065 ticks.
  return (milliseconds * 182 + 9999) / 10000;
}

// Gives the rest of the time slice to the multitasker (or, on the host, waits
// for the next event of the machine) without sounding either release the kit
// makes itself; used by the platform's own waits.
void IdleUntilNextEvent();

}  // namespace platform
