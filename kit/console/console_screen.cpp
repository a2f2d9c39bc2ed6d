// The local console's screen operations on top of the screen library:
// clamped cursor moves, erasing a region, clearing the screen.
#include "kit/console/local_console.h"
#include "platform/screen.h"

namespace {

// Blanks columns a to b of the cursor's row in the current attribute. Up to
// the right edge the library's clear-to-end-of-line does it in one go.
void EraseColumns(int16_t a, int16_t b) {
  platform::GotoXY(static_cast<uint8_t>(a), platform::WhereY());
  if (b == ConsoleSettings.ScreenColumns) {
    platform::ClrEol();
    return;
  }
  for (int16_t column = a; column <= b; ++column) platform::PutChar(' ');
}

}  // namespace

void ClampedGotoXY(int16_t column, int16_t row) {
  // A move or position past an edge of the window stops at that edge; taken
  // as a byte, a column of 260 would land in column 4.
  int16_t lastColumn = platform::WindowWidth();
  int16_t lastRow = platform::WindowHeight();
  if (column < 1) column = 1;
  if (column > lastColumn) column = lastColumn;
  if (row < 1) row = 1;
  if (row > lastRow) row = lastRow;
  platform::GotoXY(static_cast<uint8_t>(column), static_cast<uint8_t>(row));
}

void EraseRegion(int16_t firstColumn, int16_t firstRow, int16_t lastColumn, int16_t lastRow) {
  uint8_t keptColumn = platform::WhereX();
  uint8_t keptRow = platform::WhereY();
  platform::GotoXY(static_cast<uint8_t>(firstColumn), static_cast<uint8_t>(firstRow));
  if (firstRow == lastRow) {
    EraseColumns(firstColumn, lastColumn);
  } else {
    EraseColumns(firstColumn, ConsoleSettings.ScreenColumns);
    for (int16_t row = static_cast<int16_t>(firstRow + 1); row < lastRow; ++row) {
      platform::GotoXY(1, static_cast<uint8_t>(row));
      EraseColumns(1, ConsoleSettings.ScreenColumns);
    }
    platform::GotoXY(1, static_cast<uint8_t>(lastRow));
    EraseColumns(1, lastColumn);
  }
  platform::GotoXY(keptColumn, keptRow);
}

void LocalClearScreen() { platform::ClrScr(); }
