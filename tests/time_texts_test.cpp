// Clock and date texts in every style, read from a fixed clock.
#include "kit/console/time_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/host/host_screen.h"

namespace {

// Sets the host's fixed clock, asks for the time or date as text and compares it character for
// character with the expected string. TimeText and DateText take only a style letter, so
// SetFixedClock has to come before each call. Str copies by the view's stated length, so padding
// or stray characters show up as a mismatch.
std::string Str(TextView text) { return std::string(text.chars, text.length); }

// U in either case gives twelve-hour text: midnight stays hour 0, noon is 12 p.m., and only a
// one-digit p.m. hour gets a leading space, so 13 becomes " 1" but 9 stays "9". The other letters
// here give 24-hour text.
TEST(TimeText, TwelveAndTwentyFourHourStyles) {
  struct Case {
    int hour, minute, second;
    char style;
    const char* expected;
  } cases[] = {
      {13, 5, 9, 'U', " 1:05:09 p.m."},   {9, 30, 0, 'U', "9:30:00 a.m."},
      {0, 7, 3, 'U', "0:07:03 a.m."},     {0, 0, 0, 'u', "0:00:00 a.m."},
      {12, 0, 0, 'u', "12:00:00 p.m."},   {21, 0, 0, 'U', " 9:00:00 p.m."},
      {22, 0, 0, 'U', "10:00:00 p.m."},   {23, 59, 59, 'U', "11:59:59 p.m."},
      {11, 59, 59, 'U', "11:59:59 a.m."}, {9, 5, 7, 'E', "9:05:07"},
      {23, 59, 0, 'E', "23:59:00"},       {0, 0, 0, 'x', "0:00:00"},
      {15, 10, 20, ' ', "15:10:20"},
  };
  for (const Case& c : cases) {
    platform::host::SetFixedClock(1997, 1, 5, c.hour, c.minute, c.second, 99);
    EXPECT_EQ(Str(TimeText(c.style)), c.expected)
        << c.hour << ':' << c.minute << ':' << c.second << ' ' << c.style;
  }
}

// The weekday is not passed in, so it has to follow from the date. The long style leaves the day
// unpadded; the short ones cut 2000 to "00", and unlisted letters such as '?' give year-month-day.
TEST(DateText, LongMediumAndShortStyles) {
  struct Case {
    int year, month, day;
    char style;
    const char* expected;
  } cases[] = {
      {1997, 1, 5, 'L', "Sunday January 5, 1997"},
      {1997, 1, 5, 'l', "Sunday January 5, 1997"},
      {2000, 9, 13, 'L', "Wednesday September 13, 2000"},
      {1997, 1, 5, 'M', "Sun 1997-01-05"},
      {2000, 12, 25, 'm', "Mon 2000-12-25"},
      {1997, 1, 5, 'U', "01/05/97"},
      {2000, 12, 25, 'u', "12/25/00"},
      {1997, 1, 5, 'X', "97-01-05"},
      {2000, 12, 25, 'e', "00-12-25"},
      {2024, 2, 29, '?', "24-02-29"},
  };
  for (const Case& c : cases) {
    platform::host::SetFixedClock(c.year, c.month, c.day, 12, 0, 0, 0);
    EXPECT_EQ(Str(DateText(c.style)), c.expected)
        << c.year << '-' << c.month << '-' << c.day << ' ' << c.style;
  }
}

TEST(DayAndMonthNames, InDosNumbering) {
  // The longest names, "Wednesday" and "September", have nine characters, which leaves one byte of
  // a slot over.
  static_assert(sizeof(DayNames[0]) == 10, "a name slot is 10 bytes");
  const char* days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                          "July",    "August",   "September", "October", "November", "December"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Str(DayNames[i]), days[i]) << i;
  // Months count from 1 but the expected array from 0, so MonthNames[1] is checked against
  // months[0]; days start at 0 with Sunday.
  for (int i = 1; i <= 12; ++i) EXPECT_EQ(Str(MonthNames[i]), months[i - 1]) << i;
}

}  // namespace
