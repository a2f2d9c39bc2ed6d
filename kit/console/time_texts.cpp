// The current DOS time and date as text. Both routines read the clock at the
// moment of the call and keep nothing between calls.
#include "kit/console/time_texts.h"

#include "kit/base/utilities.h"
#include "platform/clock.h"

namespace {

// A name in its 10-byte slot: the length byte and up to nine characters.
template <uint8_t M>
constexpr ShortString<9> Name(const char (&literal)[M]) {
  static_assert(M - 1 <= 9, "a name fits its slot");
  ShortString<9> name{};
  name.length = M - 1;
  for (uint8_t i = 0; i + 1 < M; ++i) name.chars[i] = literal[i];
  return name;
}

// The clock only gives valid numbers; an index outside a table still reads
// as an empty name rather than past it.
TextView DayName(uint8_t dayOfWeek) {
  return dayOfWeek <= 6 ? DayNames[dayOfWeek].AsView() : TextView{"", 0};
}
TextView MonthName(uint8_t month) {
  return month >= 1 && month <= 12 ? MonthNames[month].AsView() : TextView{"", 0};
}

// Appends the hour of the 12-hour clock and gives its suffix: 13 to 21 get
// a space in front of their single digit, while 1 to 9 in the morning do
// not, and midnight stays 0.
const char* AppendTwelveHour(Text& text, uint8_t hour) {
  if (hour > 12) {
    if (hour - 12 < 10) text.Append(' ');
    text.Append(IntToText(hour - 12, 0));
    return " p.m.";
  }
  text.Append(IntToText(hour, 0));
  return hour == 12 ? " p.m." : " a.m.";
}

}  // namespace

const ShortString<9> DayNames[7] = {Name("Sunday"),   Name("Monday"), Name("Tuesday"), Name("Wednesday"),
                                    Name("Thursday"), Name("Friday"), Name("Saturday")};

const ShortString<9> MonthNames[13] = {Name(""),        Name("January"),   Name("February"), Name("March"),
                                       Name("April"),   Name("May"),       Name("June"),     Name("July"),
                                       Name("August"),  Name("September"), Name("October"),  Name("November"),
                                       Name("December")};

Text TimeText(char style) {
  platform::DosTime now = platform::GetTime();
  Text text;
  const char* suffix = "";
  if (UpperChar(style) == 'U') {
    suffix = AppendTwelveHour(text, now.hour);
  } else {
    text.Append(IntToText(now.hour, 0));
  }
  text.Append(':');
  text.Append(TwoDigitText(now.minute));
  text.Append(':');
  text.Append(TwoDigitText(now.second));
  text.Append(suffix);
  return text;
}

Text DateText(char style) {
  platform::DosDate today = platform::GetDate();
  Text text;
  Text year = IntToText(today.year, 0);
  style = UpperChar(style);

  if (style == 'L') {
    text.Append(DayName(today.dayOfWeek));
    text.Append(' ');
    text.Append(MonthName(today.month));
    text.Append(' ');
    text.Append(IntToText(today.day, 0));
    text.Append(", ");
    text.Append(year);
    return text;
  }
  if (style == 'M') {
    text.Append(LeftText(DayName(today.dayOfWeek), 3));
    text.Append(' ');
    text.Append(year);
    text.Append('-');
    text.Append(TwoDigitText(today.month));
    text.Append('-');
    text.Append(TwoDigitText(today.day));
    return text;
  }

  // The short forms keep the last two digits of the year.
  year.Delete(0, 2);
  Text month = TwoDigitText(today.month);
  Text day = TwoDigitText(today.day);
  if (style == 'U') {
    text.Append(month);
    text.Append('/');
    text.Append(day);
    text.Append('/');
    text.Append(year);
  } else {
    text.Append(year);
    text.Append('-');
    text.Append(month);
    text.Append('-');
    text.Append(day);
  }
  return text;
}
