// DOS date and time of day.
#pragma once
#include "platform/types.h"

namespace platform {

struct DosDate {
  uint16_t year;      // 1980..2099
  uint8_t month;      // 1..12
  uint8_t day;        // 1..31
  uint8_t dayOfWeek;  // 0 Sunday .. 6 Saturday
};

struct DosTime {
  uint8_t hour;        // 0..23
  uint8_t minute;      // 0..59
  uint8_t second;      // 0..59
  uint8_t hundredths;  // 0..99
};

DosDate GetDate();
DosTime GetTime();

}  // namespace platform
