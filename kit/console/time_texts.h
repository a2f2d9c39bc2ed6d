// The current DOS time and date as text, in several styles.
#pragma once
#include "kit/base/short_string.h"

extern const ShortString<9> DayNames[7];     // 0 Sunday .. 6 Saturday
extern const ShortString<9> MonthNames[13];  // 1 January .. 12 December (0 unused)

// Style "U": 12-hour clock with a.m./p.m.; any other: 24-hour clock.
Text TimeText(char style);
// Styles "L" (long), "M" (Sun 1997-01-05), "U" (01/05/97), other (97-01-05).
Text DateText(char style);
