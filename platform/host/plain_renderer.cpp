// The renderer for a pipe or a file: the screen's rows as readable UTF-8
// lines, one line per row the output reached, with what the row showed.
// A program may go back and write into rows it has passed (the banner box
// puts its texts into its middle row after drawing the whole frame), so a
// row is written out only when it is about to leave the screen: when it
// scrolls off the top, before the screen is cleared or its mode changed, and
// at the end of the session. When the program waits, the rows above the
// cursor go out too, so a reader sees them in time; a row changed after it
// went out is written again, so nothing the screen showed is lost. Colours
// and cursor moves leave no trace, since a stream of text cannot show them.
//
// The screen reports a scroll, a clear or a mode change only after its cells
// have changed, so the renderer keeps its own copy of the characters.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/host/console_output.h"
#include "platform/host/host_screen.h"
#include "platform/host/screen_renderer.h"
#include "platform/host/text_screen.h"

namespace platform {
namespace host {
namespace {

class PlainRenderer : public ScreenRenderer {
 public:
  PlainRenderer() {
    const TextScreenState& s = TextScreen();
    for (int row = 0; row < kScreenRows; ++row)
      for (int column = 0; column < kMaxScreenColumns; ++column)
        chars_[row][column] = s.cells[row][column].ch;
  }

  void CharDrawn(int column, int row, uint8_t ch, uint8_t attr) override {
    CharsDrawn(column, row, &ch, 1, attr);
  }

  void CharsDrawn(int column, int row, const uint8_t* chars, int count, uint8_t) override {
    std::memcpy(&chars_[row - 1][column - 1], chars, static_cast<size_t>(count));
    if (row < nextRow_) nextRow_ = row;  // a row already written out changed
    lastRow_ = std::max(lastRow_, row);
  }

  // The row the cursor leaves is a line of the output, even when blank.
  void LineFed() override { lastRow_ = std::max(lastRow_, TextScreen().cursorRow); }
  void Wrapped() override { lastRow_ = std::max(lastRow_, TextScreen().cursorRow); }

  void WindowScrolled(const ScreenRect& window, uint8_t) override {
    if (nextRow_ > window.bottom) {
      // Every row of the window has gone out: only the blank row is new.
      ShiftUp(window);
      return;
    }
    // The window's top row is lost: it goes out now, after the rows above it.
    EmitThrough(window.top);
    ShiftUp(window);
    nextRow_ = std::max(window.top, nextRow_ - 1);
    if (lastRow_ >= window.top && lastRow_ <= window.bottom)
      lastRow_ = std::max(window.top - 1, lastRow_ - 1);
  }

  void AreaCleared(const ScreenRect& area, uint8_t) override {
    if (area.top != area.bottom) {
      // A clear screen: what it shows so far goes out before it vanishes.
      EmitThrough(lastRow_);
      nextRow_ = 1;
      lastRow_ = 0;
    }
    Blank(area);
  }

  void ModeChanged() override {
    EmitThrough(lastRow_);
    nextRow_ = 1;
    lastRow_ = 0;
    Blank(ScreenRect{1, 1, kMaxScreenColumns, kScreenRows});
  }

  void Flush() override {
    EmitThrough(std::min(lastRow_, TextScreen().cursorRow - 1));
    ConsoleFlush();
  }

  void End() override {
    EmitThrough(lastRow_);
    ConsoleFlush();
  }

 private:
  // Writes the rows from nextRow_ to `last` as lines, trailing blanks left out.
  void EmitThrough(int last) {
    last = std::min(last, static_cast<int>(kScreenRows));
    for (; nextRow_ <= last; ++nextRow_) {
      const uint8_t* row = chars_[nextRow_ - 1];
      int length = kMaxScreenColumns;
      while (length > 0 && (row[length - 1] == ' ' || row[length - 1] == 0)) --length;
      line_.clear();
      AppendCp437AsUtf8(line_, row, static_cast<size_t>(length));
      line_ += '\n';
      ConsoleOut(line_);
    }
  }

  void ShiftUp(const ScreenRect& window) {
    size_t width = static_cast<size_t>(window.right - window.left + 1);
    for (int row = window.top; row < window.bottom; ++row)
      std::memcpy(&chars_[row - 1][window.left - 1], &chars_[row][window.left - 1], width);
    std::memset(&chars_[window.bottom - 1][window.left - 1], ' ', width);
  }

  void Blank(const ScreenRect& area) {
    for (int row = area.top; row <= area.bottom; ++row)
      std::memset(&chars_[row - 1][area.left - 1], ' ', static_cast<size_t>(area.right - area.left + 1));
  }

  uint8_t chars_[kScreenRows][kMaxScreenColumns];
  std::string line_;  // the line being written out, kept for its capacity
  int nextRow_ = 1;   // the first row not yet written out
  int lastRow_ = 0;   // the lowest row the output has reached (drawn on, or left by a line end)
};

}  // namespace

std::unique_ptr<ScreenRenderer> MakePlainRenderer() { return std::make_unique<PlainRenderer>(); }

}  // namespace host
}  // namespace platform
