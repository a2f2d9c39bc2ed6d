// The local console: a small ANSI terminal interpreter that renders the kit's
// output on the local text screen, the local beep and the ANSI-driver query.
#pragma once
#include "kit/base/short_string.h"

struct ConsoleSettingsRecord {
  bool IgnoreModeChange;  // screen-mode sequences (final h or l) are ignored
  bool EraseDefaultZero;  // J or K without a parameter means 0 (else 2)
  bool ReverseNoBlink;    // reverse video clears the blink bit
  bool EdgeHold;          // a character in the last column keeps the cursor on that column
  int16_t ScreenColumns;  // right edge used by the erase operations
  int16_t ScreenRows;     // bottom edge used when erasing to the end of the screen
};
extern ConsoleSettingsRecord ConsoleSettings;

void LocalWrite(TextView text);
void LocalPutChar(uint8_t ch);
void AnsiReset();
void ClampedGotoXY(int16_t column, int16_t row);
void EraseRegion(int16_t firstColumn, int16_t firstRow, int16_t lastColumn, int16_t lastRow);
void LocalClearScreen();
void LocalBeep();
bool AnsiDriverPresent();
void ConsoleInit();
// The settings, the attribute requests, the saved cursor and the parser back
// to their program-start values, for a host that runs several programs in
// one process.
void ConsoleReset();
