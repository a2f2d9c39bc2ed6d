// What the host's clock takes from the operating system: the local date and
// time, a monotonic count and a sleep. Each operating system the host runs
// on implements these (platform/host/linux/, platform/host/windows/).
#pragma once
#include <cstdint>

namespace platform {
namespace host {

struct OsLocalTime {
  int year;   // e.g. 2027
  int month;  // 1..12
  int day;    // 1..31
  int hour;
  int minute;
  int second;
  int millisecond;
};

OsLocalTime OsLocalTimeNow();

// Nanoseconds on a clock that never goes back (its start is arbitrary).
uint64_t OsMonotonicNanoseconds();

// Sleeps for `milliseconds`, a signal or console event notwithstanding.
void OsSleepMilliseconds(uint64_t milliseconds);

}  // namespace host
}  // namespace platform
