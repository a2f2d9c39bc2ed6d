// The virtual PC text screen: the video memory of a colour or monochrome
// adapter in text mode, a window, a cursor and the current attribute, with
// character output that wraps and scrolls as the PC's screen library does.
// Every change is reported to the current renderer, which shows it on the
// host's terminal or writes it to a pipe.
#include "platform/host/text_screen.h"

#include <cstdio>

#include "platform/screen.h"

namespace platform {
namespace host {
namespace {

constexpr uint8_t kNormalAttr = 0x07;  // light grey on black, as after a mode set

TextScreenState screen;
ScreenRenderer* renderer = nullptr;

int ColumnsOfMode(uint8_t mode) { return mode <= 1 ? 40 : 80; }

bool IsTextMode(uint8_t mode) { return mode <= 3 || mode == 7; }

void FillCells(const ScreenRect& area, uint8_t attr) {
  for (int row = area.top; row <= area.bottom; ++row)
    for (int column = area.left; column <= area.right; ++column)
      screen.cells[row - 1][column - 1] = Cell{' ', attr};
}

// A BIOS mode set: the adapter's memory is blanked in light grey, the window
// covers the new screen and the cursor goes home.
void SetMode(uint8_t mode) {
  screen.mode = mode;
  screen.columns = ColumnsOfMode(mode);
  screen.rows = kScreenRows;
  screen.window = ScreenRect{1, 1, screen.columns, screen.rows};
  screen.attr = kNormalAttr;
  FillCells(ScreenRect{1, 1, kMaxScreenColumns, kScreenRows}, kNormalAttr);
  screen.cursorColumn = 1;
  screen.cursorRow = 1;
}

struct PowerOn {
  PowerOn() {
    SetMode(3);
    screen.directVideo = true;
  }
} powerOn;

void ScrollWindowUp() {
  const ScreenRect& w = screen.window;
  for (int row = w.top; row < w.bottom; ++row)
    for (int column = w.left; column <= w.right; ++column)
      screen.cells[row - 1][column - 1] = screen.cells[row][column - 1];
  FillCells(ScreenRect{w.left, w.bottom, w.right, w.bottom}, screen.attr);
  if (renderer) renderer->WindowScrolled(w, screen.attr);
}

// One row down inside the window; on its bottom row the window scrolls and
// the cursor stays on that row.
void NextRow() {
  if (screen.cursorRow < screen.window.bottom) {
    ++screen.cursorRow;
  } else {
    ScrollWindowUp();
  }
}

void LineFeed() {
  if (renderer) renderer->LineFed();
  NextRow();
}

void DrawAtCursor(uint8_t ch) {
  screen.cells[screen.cursorRow - 1][screen.cursorColumn - 1] = Cell{ch, screen.attr};
  if (renderer) renderer->CharDrawn(screen.cursorColumn, screen.cursorRow, ch, screen.attr);
  if (screen.cursorColumn < screen.window.right) {
    ++screen.cursorColumn;
    return;
  }
  screen.cursorColumn = screen.window.left;
  if (renderer) renderer->Wrapped();
  NextRow();
}

}  // namespace

const TextScreenState& TextScreen() { return screen; }

void SetScreenRenderer(ScreenRenderer* r) { renderer = r; }
ScreenRenderer* CurrentScreenRenderer() { return renderer; }

void FlushScreenOutput() {
  if (renderer) renderer->Flush();
}

void ScreenReset() {
  SetMode(3);
  screen.directVideo = true;
}

Cell ScreenCell(int column, int row) {
  if (column < 1 || column > screen.columns || row < 1 || row > screen.rows) return Cell{0, 0};
  return screen.cells[row - 1][column - 1];
}

std::string ScreenRowText(int row) {
  if (row < 1 || row > screen.rows) return std::string();
  int last = screen.columns;
  while (last > 0 && (screen.cells[row - 1][last - 1].ch == ' ' || screen.cells[row - 1][last - 1].ch == 0))
    --last;
  std::string text;
  for (int column = 1; column <= last; ++column) text += Cp437ToUtf8(screen.cells[row - 1][column - 1].ch);
  return text;
}

bool DirectVideo() { return screen.directVideo; }

}  // namespace host

using host::screen;

uint8_t VideoMode() { return screen.mode; }

void SetTextMode(uint8_t mode) {
  if (!host::IsTextMode(mode)) return;
  host::SetMode(mode);
  if (host::renderer) host::renderer->ModeChanged();
}

uint8_t ScreenWidth() { return static_cast<uint8_t>(screen.columns); }
uint8_t ScreenHeight() { return static_cast<uint8_t>(screen.rows); }

void SetWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
  if (left < 1 || top < 1 || left > right || top > bottom || right > screen.columns || bottom > screen.rows)
    return;
  screen.window = host::ScreenRect{left, top, right, bottom};
  screen.cursorColumn = left;
  screen.cursorRow = top;
}

uint8_t WindowWidth() { return static_cast<uint8_t>(screen.window.right - screen.window.left + 1); }

uint8_t TextAttr() { return screen.attr; }
void SetTextAttr(uint8_t attribute) { screen.attr = attribute; }

void ClrScr() {
  host::FillCells(screen.window, screen.attr);
  screen.cursorColumn = screen.window.left;
  screen.cursorRow = screen.window.top;
  if (host::renderer) host::renderer->AreaCleared(screen.window, screen.attr);
}

void ClrEol() {
  host::ScreenRect rest{screen.cursorColumn, screen.cursorRow, screen.window.right, screen.cursorRow};
  host::FillCells(rest, screen.attr);
  if (host::renderer) host::renderer->AreaCleared(rest, screen.attr);
}

void GotoXY(uint8_t column, uint8_t row) {
  int x = screen.window.left + column - 1;
  int y = screen.window.top + row - 1;
  if (column < 1 || row < 1 || x > screen.window.right || y > screen.window.bottom) return;
  screen.cursorColumn = x;
  screen.cursorRow = y;
}

uint8_t WhereX() { return static_cast<uint8_t>(screen.cursorColumn - screen.window.left + 1); }
uint8_t WhereY() { return static_cast<uint8_t>(screen.cursorRow - screen.window.top + 1); }

void PutChar(uint8_t ch) {
  switch (ch) {
    case 13:
      screen.cursorColumn = screen.window.left;
      break;
    case 10:
      host::LineFeed();
      break;
    case 8:
      if (screen.cursorColumn > screen.window.left) --screen.cursorColumn;
      break;
    default:
      host::DrawAtCursor(ch);
      break;
  }
}

// Both paths end in the same video memory here; the choice is kept so that
// the -D switch can be seen to take effect.
void SetDirectVideo(bool direct) { screen.directVideo = direct; }

void WriteStdOut(const char* text, uint16_t length) {
  for (uint16_t i = 0; i < length; ++i) PutChar(static_cast<uint8_t>(text[i]));
}

void WriteStdOutLine(const char* text, uint16_t length) {
  WriteStdOut(text, length);
  PutChar(13);
  PutChar(10);
}

}  // namespace platform
