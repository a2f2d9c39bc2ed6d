// The virtual PC text screen: the video memory of a colour or monochrome
// adapter in text mode and its hardware cursor, as the video back end under
// the shared text-screen logic (platform/common). Direct video and the BIOS
// both end in this one memory here. Every change is reported to the current
// renderer, which shows it on the host's terminal or writes it to a pipe.
#include "platform/host/text_screen.h"

#include <cstddef>
#include <cstring>

#include "platform/common/video_backend.h"
#include "platform/screen.h"

namespace platform {
namespace host {
namespace {

constexpr uint8_t kNormalAttr = 0x07;  // light grey on black, as after a mode set

constexpr int ColumnsOfMode(uint8_t mode) { return mode <= 1 ? 40 : 80; }

// A row of blanks in the attribute of the last fill, kept to be copied: a
// scroll fills a row at every line.
const Cell* BlankRow(uint8_t attr) {
  static Cell blanks[kMaxScreenColumns];
  static int blanksAttr = -1;
  if (blanksAttr != attr) {
    for (Cell& cell : blanks) cell = Cell{' ', attr};
    blanksAttr = attr;
  }
  return blanks;
}

void FillCells(TextScreenState& s, const ScreenRect& area, uint8_t attr) {
  const Cell* blanks = BlankRow(attr);
  size_t bytes = sizeof(Cell) * static_cast<size_t>(area.right - area.left + 1);
  for (int row = area.top; row <= area.bottom; ++row)
    std::memcpy(&s.cells[row - 1][area.left - 1], blanks, bytes);
}

// A BIOS mode set: the adapter's memory is blanked in light grey and the
// cursor goes home.
void SetAdapterMode(TextScreenState& s, uint8_t mode) {
  s.mode = mode;
  s.columns = ColumnsOfMode(mode);
  s.rows = kScreenRows;
  FillCells(s, ScreenRect{1, 1, kMaxScreenColumns, kScreenRows}, kNormalAttr);
  s.cursorColumn = 1;
  s.cursorRow = 1;
}

// The adapter's memory and its state as the PC powers on: mode 3, every
// cell blank in light grey, the rows in order, the cursor at 1,1. The
// window, attribute and direct-video fields are the screen logic's and are
// filled in when the state is read. Both are built by the compiler, so they
// are in place before any code runs and no call has to ask whether they
// have been set up yet.
struct AdapterMemory {
  Cell cells[kScreenRows][kMaxScreenColumns];
};

constexpr AdapterMemory BlankMemory() {
  AdapterMemory m{};
  for (auto& row : m.cells)
    for (Cell& cell : row) cell = Cell{' ', kNormalAttr};
  return m;
}
AdapterMemory memory = BlankMemory();

constexpr TextScreenState PoweredOnAdapter() {
  TextScreenState s{};
  s.mode = 3;
  s.columns = ColumnsOfMode(3);
  s.rows = kScreenRows;
  for (int row = 0; row < kScreenRows; ++row) s.cells[row] = memory.cells[row];
  s.cursorColumn = 1;
  s.cursorRow = 1;
  return s;
}
TextScreenState adapter = PoweredOnAdapter();

TextScreenState& Adapter() { return adapter; }

ScreenRenderer* renderer = nullptr;

ScreenRect RectOf(const VideoRect& r) { return ScreenRect{r.left, r.top, r.right, r.bottom}; }

uint8_t CurrentMode() { return Adapter().mode; }

void ReadCursor(uint8_t* column, uint8_t* row) {
  *column = static_cast<uint8_t>(Adapter().cursorColumn);
  *row = static_cast<uint8_t>(Adapter().cursorRow);
}

uint8_t CellAttr(uint8_t column, uint8_t row) { return Adapter().cells[row - 1][column - 1].attr; }

void SetMode(uint8_t mode) {
  SetAdapterMode(Adapter(), mode);
  if (renderer) renderer->ModeChanged();
}

// Tells the renderer of cells just stored from a position rightwards.
void CellsDrawn(uint8_t column, uint8_t row, const char* chars, uint16_t count, uint8_t attr) {
  if (!renderer) return;
  if (count == 1)
    renderer->CharDrawn(column, row, static_cast<uint8_t>(*chars), attr);
  else
    renderer->CharsDrawn(column, row, reinterpret_cast<const uint8_t*>(chars), count, attr);
}

void WriteCell(uint8_t column, uint8_t row, uint8_t ch, uint8_t attr) {
  Adapter().cells[row - 1][column - 1] = Cell{ch, attr};
  if (renderer) renderer->CharDrawn(column, row, ch, attr);
}

void FillArea(const VideoRect& area, uint8_t attr) {
  FillCells(Adapter(), RectOf(area), attr);
  if (renderer) renderer->AreaCleared(RectOf(area), attr);
}

// Rows as wide as the screen move by their pointers, the top row's cells
// becoming the new bottom row (the columns past a 40-column screen's edge,
// which nothing shows, go along); a narrower area moves its cells row by
// row.
void ScrollUp(const VideoRect& area, uint8_t fill) {
  TextScreenState& s = Adapter();
  size_t width = static_cast<size_t>(area.right - area.left + 1);
  if (area.left == 1 && area.right == s.columns) {
    Cell* top = s.cells[area.top - 1];
    for (int row = area.top; row < area.bottom; ++row) s.cells[row - 1] = s.cells[row];
    s.cells[area.bottom - 1] = top;
  } else {
    for (int row = area.top; row < area.bottom; ++row)
      std::memmove(&s.cells[row - 1][area.left - 1], &s.cells[row][area.left - 1], sizeof(Cell) * width);
  }
  FillCells(s, ScreenRect{area.left, area.bottom, area.right, area.bottom}, fill);
  if (renderer) renderer->WindowScrolled(RectOf(area), fill);
}

void MoveCursor(uint8_t column, uint8_t row) {
  Adapter().cursorColumn = column;
  Adapter().cursorRow = row;
}

void LineBreak(VideoLineBreak why) {
  if (!renderer) return;
  if (why == VideoLineBreak::kWrap) {
    renderer->Wrapped();
  } else {
    renderer->LineFed();
  }
}

constexpr VideoBackend kVirtualScreen = {
    CurrentMode, ReadCursor, CellAttr, SetMode, WriteCell, FillArea, ScrollUp, MoveCursor, LineBreak,
};

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;

bool MovesTheCursor(char ch) { return ch == kCarriageReturn || ch == kLineFeed || ch == kBackspace; }

// Whether any of eight bytes is below 14 (the cursor moves are): a byte
// under it borrows in the subtraction and sets its top bit, which a byte
// from 80h on already had.
bool AnyByteBelow14(uint64_t bytes) {
  return ((bytes - 0x0E0E0E0E0E0E0E0Eull) & ~bytes & 0x8080808080808080ull) != 0;
}

// Stores characters as cells from `cells` on, up to `limit` of them or the
// first cursor move; gives how many. Eight at a time while none of the
// eight is below 14.
uint16_t StoreRun(Cell* cells, const char* chars, uint16_t limit, uint8_t attr) {
  uint16_t count = 0;
  for (; count + 8 <= limit; count = static_cast<uint16_t>(count + 8)) {
    uint64_t bytes;
    std::memcpy(&bytes, chars + count, sizeof bytes);
    if (AnyByteBelow14(bytes)) break;
    for (int i = 0; i < 8; ++i) cells[count + i] = Cell{static_cast<uint8_t>(chars[count + i]), attr};
  }
  for (; count < limit && !MovesTheCursor(chars[count]); ++count)
    cells[count] = Cell{static_cast<uint8_t>(chars[count]), attr};
  return count;
}

}  // namespace

const TextScreenState& TextScreen() {
  TextScreenState& s = Adapter();
  VideoRect window = TextWindow();
  s.window = RectOf(window);
  s.attr = TextAttr();
  s.directVideo = DirectVideoChosen();
  return s;
}

void SetScreenRenderer(ScreenRenderer* r) { renderer = r; }
ScreenRenderer* CurrentScreenRenderer() { return renderer; }

void FlushScreenOutput() {
  if (renderer) renderer->Flush();
}

void ScreenReset() {
  SetAdapterMode(Adapter(), 3);
  StartTextScreen();
}

Cell ScreenCell(int column, int row) {
  const TextScreenState& s = Adapter();
  if (column < 1 || column > s.columns || row < 1 || row > s.rows) return Cell{0, 0};
  return s.cells[row - 1][column - 1];
}

std::string ScreenRowText(int row) {
  const TextScreenState& s = Adapter();
  if (row < 1 || row > s.rows) return std::string();
  int last = s.columns;
  while (last > 0 && (s.cells[row - 1][last - 1].ch == ' ' || s.cells[row - 1][last - 1].ch == 0)) --last;
  std::string text;
  for (int column = 1; column <= last; ++column) text += Cp437ToUtf8(s.cells[row - 1][column - 1].ch);
  return text;
}

bool DirectVideo() { return DirectVideoChosen(); }

}  // namespace host

// Characters that stay short of the window's last column need no wrap and
// no scroll: they are stored as they are read, up to the first cursor move,
// and the cursor goes past them. A cursor move, and the character that fills
// the last column, take the screen logic's way through PutChar.
void PutChars(const char* chars, uint16_t length) {
  while (length > 0) {
    uint8_t column = WhereX();
    uint8_t row = WhereY();
    uint16_t limit = static_cast<uint16_t>(WindowWidth() - column);
    if (limit > length) limit = length;
    uint16_t count = 0;
    if (limit > 0 && !host::MovesTheCursor(*chars)) {
      VideoRect window = TextWindow();
      uint8_t x = static_cast<uint8_t>(window.left + column - 1);
      uint8_t y = static_cast<uint8_t>(window.top + row - 1);
      uint8_t attr = TextAttr();
      count = host::StoreRun(&host::Adapter().cells[y - 1][x - 1], chars, limit, attr);
      host::CellsDrawn(x, y, chars, count, attr);
      GotoXY(static_cast<uint8_t>(column + count), row);
    } else {
      PutChar(static_cast<uint8_t>(*chars));
      count = 1;
    }
    chars += count;
    length = static_cast<uint16_t>(length - count);
  }
}

// Direct video and the BIOS both end in the same virtual memory; the choice
// is kept by the screen logic so that the -D switch can be seen to take
// effect.
const VideoBackend& VideoBackendFor(bool) { return host::kVirtualScreen; }

}  // namespace platform
