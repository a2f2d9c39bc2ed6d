// The host's clock on Linux: CLOCK_REALTIME in local time, CLOCK_MONOTONIC
// and nanosleep.
#include "platform/host/os_clock.h"

#include <cerrno>
#include <ctime>

namespace platform {
namespace host {

OsLocalTime OsLocalTimeNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  localtime_r(&ts.tv_sec, &local);
  // The C library counts years from 1900 and months from 0, so 124 and 0 become January 2024; the
  // division truncates, keeping milliseconds within 0 to 999.
  return OsLocalTime{local.tm_year + 1900,
                     local.tm_mon + 1,
                     local.tm_mday,
                     local.tm_hour,
                     local.tm_min,
                     local.tm_sec,
                     static_cast<int>(ts.tv_nsec / 1000000)};
}

// Unaffected by setting the wall clock, so differences between two readings measure elapsed time.
uint64_t OsMonotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

// A signal does not shorten the sleep: nanosleep leaves the unslept time in `left`, and the loop
// sleeps that.
void OsSleepMilliseconds(uint64_t milliseconds) {
  // 1500 splits into 1 s and 500000000 ns, as nanosleep rejects a nanosecond part of a full
  // second.
  timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  timespec left{};
  while (nanosleep(&wait, &left) != 0 && errno == EINTR) wait = left;
}

}  // namespace host
}  // namespace platform
