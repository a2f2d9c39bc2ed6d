// DOS date and time and the calibrated delay. By default they are the host's
// local time and a real sleep. A fixed clock (GANTRY_CLOCK or SetFixedClock)
// makes a run repeatable: the date and time start at the given moment and
// move only when the program delays, by exactly the time it asked for, and a
// delay returns at once.
#include "platform/clock.h"

#include <cstdio>
#include <cstdlib>

#include "platform/host/devices/machine_events.h"
#include "platform/host/devices/machine_time.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_screen.h"
#include "platform/host/os_clock.h"
#include "platform/host/screen_renderer.h"
#include "platform/screen.h"

namespace platform {
namespace host {
namespace {

constexpr int64_t kMsPerDay = 24LL * 60 * 60 * 1000;

struct ClockState {
  bool configured = false;  // the environment has been consulted or a test has chosen
  bool fixed = false;
  int64_t startDay = 0;  // days since 1970-01-01 of the fixed start
  int64_t startMsOfDay = 0;
  uint64_t virtualMs = 0;  // advanced by delays while fixed
};
ClockState clockState;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int month, int day) {
  year -= month <= 2;
  int64_t era = (year >= 0 ? year : year - 399) / 400;
  int64_t yearOfEra = year - era * 400;
  int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, int& year, int& month, int& day) {
  days += 719468;
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t dayOfEra = days - era * 146097;
  int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  int64_t mp = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2));
}

// 1970-01-01 was a Thursday (4, counting from Sunday as 0).
uint8_t DayOfWeek(int64_t days) { return static_cast<uint8_t>(((days % 7) + 7 + 4) % 7); }

// The current moment as a day number and milliseconds into that day.
void Now(int64_t& day, int64_t& msOfDay) {
  ConfigureClockFromEnvironment();
  if (clockState.fixed) {
    int64_t total = clockState.startMsOfDay + static_cast<int64_t>(clockState.virtualMs);
    day = clockState.startDay + total / kMsPerDay;
    msOfDay = total % kMsPerDay;
    return;
  }
  OsLocalTime local = OsLocalTimeNow();
  day = DaysFromCivil(local.year, local.month, local.day);
  msOfDay = ((local.hour * 60LL + local.minute) * 60 + local.second) * 1000 + local.millisecond;
}

void Fix(int year, int month, int day, int hour, int minute, int second, int hundredths) {
  clockState.configured = true;
  clockState.fixed = true;
  clockState.startDay = DaysFromCivil(year, month, day);
  clockState.startMsOfDay = ((hour * 60LL + minute) * 60 + second) * 1000 + hundredths * 10;
  clockState.virtualMs = 0;
}

}  // namespace

void ConfigureClockFromEnvironment(bool sessionStart) {
  if (clockState.configured && !sessionStart) return;
  clockState.configured = true;
  const char* text = std::getenv("GANTRY_CLOCK");
  if (text == nullptr) return;
  int year, month, day, hour, minute, second, hundredths = 0;
  int n =
      std::sscanf(text, "%d-%d-%d %d:%d:%d.%d", &year, &month, &day, &hour, &minute, &second, &hundredths);
  bool valid = n >= 6 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 && hour <= 23 &&
               minute >= 0 && minute <= 59 && second >= 0 && second <= 59 && hundredths >= 0 &&
               hundredths <= 99;
  if (!valid) {
    std::fprintf(stderr, "GANTRY_CLOCK \"%s\" is not YYYY-MM-DD HH:MM:SS[.hh]; using the real clock\n", text);
    return;
  }
  Fix(year, month, day, hour, minute, second, hundredths);
}

uint64_t HostMilliseconds() {
  ConfigureClockFromEnvironment();
  if (clockState.fixed) return clockState.virtualMs;
  static const uint64_t start = OsMonotonicNanoseconds();
  return (OsMonotonicNanoseconds() - start) / 1000000;
}

void SetFixedClock(int year, int month, int day, int hour, int minute, int second, int hundredths) {
  Fix(year, month, day, hour, minute, second, hundredths);
}

void UseRealClock() {
  clockState.configured = true;
  clockState.fixed = false;
  clockState.virtualMs = 0;
}

void AdvanceHostClock(uint64_t milliseconds) {
  ConfigureClockFromEnvironment();
  if (clockState.fixed) {
    clockState.virtualMs += milliseconds;
    return;
  }
  if (milliseconds == 0) return;
  // The person watching sees everything written before the pause.
  FlushScreenOutput();
  OsSleepMilliseconds(milliseconds);
}

bool HostClockFixed() {
  ConfigureClockFromEnvironment();
  return clockState.fixed;
}

uint64_t VirtualMilliseconds() {
  ConfigureClockFromEnvironment();
  return clockState.virtualMs;
}

}  // namespace host

DosDate GetDate() {
  int64_t day, msOfDay;
  host::Now(day, msOfDay);
  int year, month, dayOfMonth;
  host::CivilFromDays(day, year, month, dayOfMonth);
  return DosDate{static_cast<uint16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(dayOfMonth),
                 host::DayOfWeek(day)};
}

DosTime GetTime() {
  int64_t day, msOfDay;
  host::Now(day, msOfDay);
  int64_t seconds = msOfDay / 1000;
  return DosTime{static_cast<uint8_t>(seconds / 3600), static_cast<uint8_t>(seconds / 60 % 60),
                 static_cast<uint8_t>(seconds % 60), static_cast<uint8_t>(msOfDay % 1000 / 10)};
}

void Delay(uint16_t milliseconds) {
  // The machine runs while the program waits, as a PC's would: characters
  // move and interrupts are taken during the delay, not only after it.
  if (!host::HostClockFixed()) host::FlushScreenOutput();
  host::RunMachineUntil(host::MachineNanoseconds() + static_cast<uint64_t>(milliseconds) * 1000000u);
}

}  // namespace platform
