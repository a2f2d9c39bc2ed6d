// The text-mode screen library over a video back end: a window, a cursor
// (absolute here, window-relative at the interface), the current text
// attribute, and character output that wraps after the window's last column
// and scrolls the window when a line feed or a wrap happens on its bottom
// row. The back end only stores cells, places the hardware cursor and sets
// modes, so this logic is the same over video memory, the BIOS and the
// host's virtual screen.
//
// The state is plain zero-initialised data, started on first use, so it
// needs no constructor to run before the program.
#include "platform/common/video_backend.h"
#include "platform/screen.h"

namespace platform {
namespace {

constexpr uint8_t kNormalAttr = 0x07;  // light grey on black, as after a mode set

struct ScreenLogic {
  bool started;
  bool direct;
  const VideoBackend* backend;
  uint8_t mode;
  uint8_t columns;
  VideoRect window;
  uint8_t column, row;  // the cursor, absolute
  uint8_t attr;
};
ScreenLogic screen;

uint8_t ColumnsOfMode(uint8_t mode) { return mode <= 1 ? 40 : 80; }

bool IsTextMode(uint8_t mode) { return mode <= 3 || mode == 7; }

VideoRect WholeScreen() { return VideoRect{1, 1, screen.columns, kScreenRows}; }

uint8_t Clamped(uint8_t value, uint8_t last) {
  if (value < 1) return 1;
  return value > last ? last : value;
}

ScreenLogic& Screen() {
  if (!screen.started) StartTextScreen();
  return screen;
}

void PlaceCursor(uint8_t column, uint8_t row) {
  screen.column = column;
  screen.row = row;
  screen.backend->moveCursor(column, row);
}

void AnnounceLineBreak(VideoLineBreak why) {
  if (screen.backend->lineBreak != nullptr) screen.backend->lineBreak(why);
}

// One row down inside the window; on its bottom row the window scrolls and
// the cursor stays on that row.
void NextRow() {
  if (screen.row < screen.window.bottom) {
    PlaceCursor(screen.column, static_cast<uint8_t>(screen.row + 1));
  } else {
    screen.backend->scrollUp(screen.window, screen.attr);
  }
}

void DrawAtCursor(uint8_t ch) {
  screen.backend->writeCell(screen.column, screen.row, ch, screen.attr);
  if (screen.column < screen.window.right) {
    PlaceCursor(static_cast<uint8_t>(screen.column + 1), screen.row);
    return;
  }
  PlaceCursor(screen.window.left, screen.row);
  AnnounceLineBreak(VideoLineBreak::kWrap);
  NextRow();
}

}  // namespace

void StartTextScreen() {
  screen.started = true;
  screen.direct = true;
  screen.backend = &VideoBackendFor(true);
  screen.mode = screen.backend->currentMode();
  screen.columns = ColumnsOfMode(screen.mode);
  screen.window = WholeScreen();
  uint8_t column = 1, row = 1;
  screen.backend->readCursor(&column, &row);
  screen.column = Clamped(column, screen.columns);
  screen.row = Clamped(row, kScreenRows);
  screen.attr = screen.backend->cellAttr(screen.column, screen.row);
}

VideoRect TextWindow() { return Screen().window; }

bool DirectVideoChosen() { return Screen().direct; }

uint8_t VideoMode() { return Screen().mode; }

// The mode set blanks the adapter and homes the cursor itself; the logic's
// own state changes first, so a back end that reports the switch sees the
// new window and attribute.
void SetTextMode(uint8_t mode) {
  if (!IsTextMode(mode)) return;
  ScreenLogic& s = Screen();
  s.mode = mode;
  s.columns = ColumnsOfMode(mode);
  s.window = WholeScreen();
  s.attr = kNormalAttr;
  s.column = 1;
  s.row = 1;
  s.backend->setMode(mode);
}

uint8_t ScreenWidth() { return Screen().columns; }
uint8_t ScreenHeight() { return kScreenRows; }

void SetWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
  ScreenLogic& s = Screen();
  if (left < 1 || top < 1 || left > right || top > bottom || right > s.columns || bottom > kScreenRows)
    return;
  s.window = VideoRect{left, top, right, bottom};
  PlaceCursor(left, top);
}

uint8_t WindowWidth() {
  const VideoRect& w = Screen().window;
  return static_cast<uint8_t>(w.right - w.left + 1);
}

uint8_t WindowHeight() {
  const VideoRect& w = Screen().window;
  return static_cast<uint8_t>(w.bottom - w.top + 1);
}

uint8_t TextAttr() { return Screen().attr; }
void SetTextAttr(uint8_t attribute) { Screen().attr = attribute; }

void ClrScr() {
  ScreenLogic& s = Screen();
  PlaceCursor(s.window.left, s.window.top);
  s.backend->fillArea(s.window, s.attr);
}

void ClrEol() {
  ScreenLogic& s = Screen();
  s.backend->fillArea(VideoRect{s.column, s.row, s.window.right, s.row}, s.attr);
}

void GotoXY(uint8_t column, uint8_t row) {
  ScreenLogic& s = Screen();
  // Summed in 16 bits, so a column near 255 cannot wrap back into the window.
  uint16_t x = static_cast<uint16_t>(s.window.left + column - 1);
  uint16_t y = static_cast<uint16_t>(s.window.top + row - 1);
  if (column < 1 || row < 1 || x > s.window.right || y > s.window.bottom) return;
  PlaceCursor(static_cast<uint8_t>(x), static_cast<uint8_t>(y));
}

uint8_t WhereX() { return static_cast<uint8_t>(Screen().column - screen.window.left + 1); }
uint8_t WhereY() { return static_cast<uint8_t>(Screen().row - screen.window.top + 1); }

void PutChar(uint8_t ch) {
  ScreenLogic& s = Screen();
  switch (ch) {
    case 13:
      PlaceCursor(s.window.left, s.row);
      break;
    case 10:
      AnnounceLineBreak(VideoLineBreak::kLineFeed);
      NextRow();
      break;
    case 8:
      if (s.column > s.window.left) PlaceCursor(static_cast<uint8_t>(s.column - 1), s.row);
      break;
    default:
      DrawAtCursor(ch);
      break;
  }
}

void WriteCellAt(uint8_t column, uint8_t row, uint8_t ch, uint8_t attribute) {
  ScreenLogic& s = Screen();
  if (column < 1 || row < 1 || column > s.columns || row > kScreenRows) return;
  s.backend->writeCell(column, row, ch, attribute);
  // A back end that writes through the BIOS moves its cursor to the cell.
  s.backend->moveCursor(s.column, s.row);
}

void SetDirectVideo(bool direct) {
  ScreenLogic& s = Screen();
  s.direct = direct;
  s.backend = &VideoBackendFor(direct);
}

}  // namespace platform
