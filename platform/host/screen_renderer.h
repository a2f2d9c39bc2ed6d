// What the virtual text screen tells the renderer that shows it to a person
// on the host. The screen calls these after it has changed its own cells and
// cursor, so a renderer can read the new state (text_screen.h) when it needs
// more than the event says. Coordinates are absolute screen positions,
// counted from 1.
#pragma once
#include <cstdint>
#include <memory>

namespace platform {
namespace host {

struct ScreenRect {
  int left, top, right, bottom;  // inclusive
};

class ScreenRenderer {
 public:
  virtual ~ScreenRenderer() = default;
  // A character was drawn at (column, row); the cursor has not moved yet.
  virtual void CharDrawn(int /*column*/, int /*row*/, uint8_t /*ch*/, uint8_t /*attr*/) {}
  // `count` characters (2 or more) were drawn in one attribute from
  // (column, row) rightwards on that row; the cursor has not moved yet (it
  // stands on the first of them). Unless a renderer takes them in one go,
  // each is a CharDrawn.
  virtual void CharsDrawn(int column, int row, const uint8_t* chars, int count, uint8_t attr) {
    for (int i = 0; i < count; ++i) CharDrawn(column + i, row, chars[i], attr);
  }
  // The cursor went down a row because of a line feed or because a character
  // filled the window's last column (a wrap). When it was on the window's
  // bottom row, WindowScrolled follows.
  virtual void LineFed() {}
  virtual void Wrapped() {}
  // The window's rows moved up by one; its bottom row is now blank in `fill`.
  virtual void WindowScrolled(const ScreenRect& /*window*/, uint8_t /*fill*/) {}
  // A rectangle was blanked in `attr` (clear screen, clear to end of line).
  virtual void AreaCleared(const ScreenRect& /*area*/, uint8_t /*attr*/) {}
  // A text-mode switch: the whole screen was blanked and its size may differ.
  virtual void ModeChanged() {}
  // Brings the output up to date (the cursor where the screen has it) and
  // writes it out; called before the program waits.
  virtual void Flush() {}
  // The session ends: leave the host's terminal or file in a tidy state.
  virtual void End() {}
};

// A terminal a person watches: the screen's output streamed with colours and
// cursor moves, starting where the terminal's cursor stands. `terminalRows`
// and `terminalColumns` are the terminal's size (0 when unknown).
std::unique_ptr<ScreenRenderer> MakeTerminalRenderer(int terminalRows, int terminalColumns);
// A pipe or file: one UTF-8 line per screen row the output went through,
// holding what that row showed when it scrolled away, was cleared or the
// session ended.
std::unique_ptr<ScreenRenderer> MakePlainRenderer();

// The renderer the screen reports to; null means no output.
void SetScreenRenderer(ScreenRenderer* renderer);
ScreenRenderer* CurrentScreenRenderer();

// Brings the renderer's output up to date before the program blocks.
void FlushScreenOutput();

}  // namespace host
}  // namespace platform
