// The local console's ANSI interpreter over the emulated text screen: any
// bytes (text, control characters, sequences whole, broken and overlong),
// with the console settings and the screen mode (80 or 40 columns, colour
// or monochrome) taken from the input.
//
// The oracle, beyond the sanitizers:
// - the screen does not depend on how the bytes are cut: the whole input
//   through LocalWrite, byte by byte through LocalPutChar, and in pieces at
//   cuts the input chooses leave the same cells, cursor and attribute;
// - the cursor stays on the screen after every piece;
// - whatever came before, the interpreter comes back: after a plain
//   character, ESC[5;7H puts the cursor on column 7, row 5, where the next
//   character lands.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "kit/base/short_string.h"
#include "kit/console/local_console.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_screen.h"
#include "platform/screen.h"

namespace {

struct Picture {
  std::vector<uint8_t> cells;
  uint8_t x, y, attr, mode;
  bool operator==(const Picture& other) const {
    return cells == other.cells && x == other.x && y == other.y && attr == other.attr && mode == other.mode;
  }
};

Picture Take() {
  Picture picture;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      platform::host::Cell cell = platform::host::ScreenCell(column, row);
      picture.cells.push_back(cell.ch);
      picture.cells.push_back(cell.attr);
    }
  }
  picture.x = platform::WhereX();
  picture.y = platform::WhereY();
  picture.attr = platform::TextAttr();
  picture.mode = platform::VideoMode();
  return picture;
}

struct Setup {
  ConsoleSettingsRecord settings;
  uint8_t mode;
};

void Begin(const Setup& setup) {
  platform::host::ResetMachine();
  platform::host::ScreenReset();
  platform::host::SetFixedClock(1997, 1, 5, 12, 0, 0, 0);
  ConsoleReset();
  platform::SetTextMode(setup.mode);
  ConsoleSettings = setup.settings;
  AnsiReset();
}

void CheckCursor(const char* how) {
  uint8_t x = platform::WhereX(), y = platform::WhereY();
  FUZZ_CHECK(x >= 1 && x <= platform::WindowWidth() && y >= 1 && y <= platform::WindowHeight(),
             "cursor at %u,%u off the %ux%u window (%s)", x, y, platform::WindowWidth(),
             platform::WindowHeight(), how);
}

void Write(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    Text text;
    text.length = static_cast<uint8_t>(count > 255 ? 255 : count);
    for (uint8_t i = 0; i < text.length; ++i) text.chars[i] = static_cast<char>(bytes[i]);
    LocalWrite(text);
    bytes += text.length;
    count -= text.length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  FuzzInput in(data, 4);
  Setup setup;
  uint8_t flags = in.Byte();
  setup.settings.IgnoreModeChange = (flags & 1) != 0;
  setup.settings.EraseDefaultZero = (flags & 2) != 0;
  setup.settings.ReverseNoBlink = (flags & 4) != 0;
  setup.settings.EdgeHold = (flags & 8) != 0;
  static const uint8_t kModes[] = {3, 1, 7, 2};
  setup.mode = kModes[(flags >> 4) & 3];
  setup.settings.ScreenColumns = static_cast<int16_t>(in.Range(1, 80));
  setup.settings.ScreenRows = static_cast<int16_t>(in.Range(1, 25));
  uint8_t cutEvery = static_cast<uint8_t>(in.Range(1, 64));
  const uint8_t* text = data + 4;
  size_t length = size - 4;

  Begin(setup);
  Write(text, length);
  CheckCursor("one write");
  Picture whole = Take();

  Begin(setup);
  for (size_t i = 0; i < length; ++i) {
    LocalPutChar(text[i]);
    CheckCursor("byte by byte");
  }
  Picture single = Take();
  FUZZ_CHECK(single == whole, "byte by byte differs from one write");

  Begin(setup);
  for (size_t at = 0; at < length;) {
    size_t piece = cutEvery + (text[at] % 7);
    if (piece > length - at) piece = length - at;
    Write(text + at, piece);
    CheckCursor("in pieces");
    at += piece;
  }
  FUZZ_CHECK(Take() == whole, "in pieces differs from one write");

  // Back in step: a plain character ends any sequence, then a cursor move.
  static const uint8_t kMove[] = {'x', 27, '[', '5', ';', '7', 'H', 'Q'};
  Write(kMove, sizeof kMove);
  uint8_t width = platform::WindowWidth(), height = platform::WindowHeight();
  if (width >= 8 && height >= 5) {
    FUZZ_CHECK(platform::host::ScreenCell(7, 5).ch == 'Q', "ESC[5;7H then Q: cell 7,5 holds %02X",
               platform::host::ScreenCell(7, 5).ch);
    FUZZ_CHECK(platform::WhereY() == 5 && platform::WhereX() == 8, "after Q at 7,5 the cursor is at %u,%u",
               platform::WhereX(), platform::WhereY());
  }
  platform::host::ResetMachine();
  return 0;
}
