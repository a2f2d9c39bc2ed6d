// The renderer for a terminal a person watches. The program's output is
// streamed as it happens, in colour, starting on the line where the shell's
// prompt left the cursor: virtual row 1 is that line, and the rows below it
// come into being as the output reaches them, so the output scrolls with the
// terminal like any other program's. The terminal's cursor is kept in step
// with the virtual cursor by relative moves only (up, down, left, right,
// carriage return, new line), since the renderer never knows on which line
// of the terminal it started.
//
// The terminal's own line wrap is switched off for the session: the virtual
// screen wraps at its own right edge, and the renderer writes that wrap as
// CR LF itself. A terminal narrower than the screen then keeps the rows in
// step instead of breaking them.
#include <algorithm>
#include <string>

#include "platform/host/console_output.h"
#include "platform/host/host_screen.h"
#include "platform/host/screen_renderer.h"
#include "platform/host/text_screen.h"

namespace platform {
namespace host {
namespace {

// PC colour numbers (blue in bit 0, green in bit 1, red in bit 2) to ANSI
// colour numbers (red in bit 0, green in bit 1, blue in bit 2).
constexpr int kAnsiColourOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string Sequence(int count, char final) { return "\x1b[" + std::to_string(count) + final; }

// Select Graphic Rendition for a PC attribute: foreground in bits 0-2 with
// bit 3 for high intensity, background in bits 4-6, blink in bit 7.
std::string SgrForAttribute(uint8_t attr) {
  int foreground = kAnsiColourOfPc[attr & 7] + ((attr & 0x08) ? 90 : 30);
  int background = kAnsiColourOfPc[(attr >> 4) & 7] + 40;
  std::string sgr = "\x1b[0;" + std::to_string(foreground) + ';' + std::to_string(background);
  if (attr & 0x80) sgr += ";5";
  return sgr + 'm';
}

bool RowHasText(const TextScreenState& s, int row) {
  for (int column = 1; column <= s.columns; ++column) {
    uint8_t ch = s.cells[row - 1][column - 1].ch;
    if (ch != ' ' && ch != 0) return true;
  }
  return false;
}

class TerminalRenderer : public ScreenRenderer {
 public:
  TerminalRenderer(int terminalRows, int terminalColumns)
      : terminalRows_(terminalRows), terminalColumns_(terminalColumns > 0 ? terminalColumns : 80) {
    // The shell leaves its cursor at the start of a fresh line; that line
    // shows the row the virtual cursor is on.
    row_ = TextScreen().cursorRow;
    lowestRow_ = row_;
    Out("\x1b[?7l");
  }

  void CharDrawn(int column, int row, uint8_t ch, uint8_t attr) override {
    MoveTo(column, row);
    SetAttribute(attr);
    glyphs_.clear();
    AppendCp437AsUtf8(glyphs_, &ch, 1);
    Out(glyphs_);
    AdvancePast(column);
  }

  // Short of the terminal's last column each character takes the terminal's
  // cursor one further, so the run goes out as it stands; one that reaches
  // that column goes character by character.
  void CharsDrawn(int column, int row, const uint8_t* chars, int count, uint8_t attr) override {
    if (column + count - 1 >= terminalColumns_) {
      ScreenRenderer::CharsDrawn(column, row, chars, count, attr);
      return;
    }
    MoveTo(column, row);
    SetAttribute(attr);
    glyphs_.clear();
    AppendCp437AsUtf8(glyphs_, chars, static_cast<size_t>(count));
    Out(glyphs_);
    column_ = column + count;
  }

  void Wrapped() override {
    const TextScreenState& s = TextScreen();
    // On the bottom row the scroll that follows writes the new line.
    if (s.cursorRow < s.window.bottom) MoveTo(s.window.left, s.cursorRow + 1);
  }

  void WindowScrolled(const ScreenRect& window, uint8_t fill) override {
    const TextScreenState& s = TextScreen();
    if (window.left == 1 && window.top == 1 && window.right == s.columns && window.bottom == s.rows) {
      // The whole screen moves up: a new line at the bottom does the same on
      // the terminal, and the terminal's lines scroll along with it.
      if (row_ != s.rows) MoveTo(columnKnown_ ? column_ : 1, s.rows);
      SetAttribute(fill);
      Out("\r\n");
      column_ = 1;
      columnKnown_ = true;
      Out(Sequence(s.columns, 'X'));  // the new line blank in the fill attribute
      return;
    }
    // A part of the screen cannot be scrolled by relative means: redraw it.
    for (int row = window.top; row <= window.bottom; ++row) RepaintRow(row, window.left, window.right);
  }

  void AreaCleared(const ScreenRect& area, uint8_t attr) override {
    const TextScreenState& s = TextScreen();
    if (area.left == 1 && area.top == 1 && area.right == s.columns && area.bottom == s.rows) {
      ClearWholeScreen(attr);
      return;
    }
    for (int row = area.top; row <= area.bottom; ++row) {
      MoveTo(area.left, row);
      SetAttribute(attr);
      Out(Sequence(area.right - area.left + 1, 'X'));  // erase characters, cursor stays
    }
  }

  void ModeChanged() override { ClearWholeScreen(TextScreen().attr); }

  void Flush() override {
    const TextScreenState& s = TextScreen();
    MoveTo(s.cursorColumn, s.cursorRow);
    ConsoleFlush();
  }

  // Leaves the shell a fresh line below everything the program wrote from
  // the cursor's row on, in the terminal's own colours and with its line
  // wrap back on.
  void End() override {
    const TextScreenState& s = TextScreen();
    Out("\x1b[0m\x1b[?7h");
    attr_ = -1;
    int lastTextRow = 0;
    for (int row = s.cursorRow; row <= std::min(lowestRow_, s.rows); ++row)
      if (RowHasText(s, row)) lastTextRow = row;
    if (lastTextRow == 0) {
      MoveTo(1, s.cursorRow);
    } else {
      MoveTo(1, lastTextRow);
      Out("\r\n");
    }
    ConsoleFlush();
  }

 private:
  void Out(const std::string& text) { ConsoleOut(text); }

  void SetAttribute(uint8_t attr) {
    if (attr_ == attr) return;
    Out(SgrForAttribute(attr));
    attr_ = attr;
  }

  // After a character in `column`: the terminal's cursor is one further on,
  // unless it stood in the terminal's last column, where with line wrap off
  // it stays put; the next move then starts from a carriage return.
  void AdvancePast(int column) {
    column_ = column + 1;
    if (column >= terminalColumns_) columnKnown_ = false;
  }

  void MoveTo(int column, int row) {
    if (!columnKnown_) {
      Out("\r");
      column_ = 1;
      columnKnown_ = true;
    }
    if (row < row_) {
      Out(Sequence(row_ - row, 'A'));
    } else if (row > row_) {
      // Rows the output has already reached exist on the terminal; the rest
      // are made by new lines, which scroll the terminal when they must.
      int existing = std::min(row, lowestRow_);
      if (existing > row_) Out(Sequence(existing - row_, 'B'));
      for (int r = std::max(existing, row_); r < row; ++r) {
        Out("\r\n");
        column_ = 1;
      }
      lowestRow_ = std::max(lowestRow_, row);
    }
    row_ = row;
    if (column != column_) {
      if (column == 1)
        Out("\r");
      else if (column > column_)
        Out(Sequence(column - column_, 'C'));
      else
        Out(Sequence(column_ - column, 'D'));
      column_ = column;
    }
  }

  void RepaintRow(int row, int left, int right) {
    const TextScreenState& s = TextScreen();
    MoveTo(left, row);
    for (int column = left; column <= right; ++column) {
      const Cell& cell = s.cells[row - 1][column - 1];
      SetAttribute(cell.attr);
      Out(Cp437ToUtf8(cell.ch));
      AdvancePast(column);
    }
  }

  // Clears the terminal in the attribute's background and homes its cursor;
  // virtual row 1 is then the terminal's top line.
  void ClearWholeScreen(uint8_t attr) {
    SetAttribute(attr);
    Out("\x1b[2J\x1b[H");
    row_ = 1;
    column_ = 1;
    columnKnown_ = true;
    lowestRow_ = terminalRows_ > 0 ? std::min(terminalRows_, static_cast<int>(kScreenRows)) : kScreenRows;
  }

  const int terminalRows_;  // 0 when unknown
  const int terminalColumns_;
  int row_ = 1;  // terminal cursor, in virtual screen rows
  int column_ = 1;
  bool columnKnown_ = true;
  int lowestRow_ = 1;   // the lowest virtual row the terminal has a line for
  int attr_ = -1;       // attribute the terminal's rendition shows; -1 unknown
  std::string glyphs_;  // the text going out, kept for its capacity
};

}  // namespace

std::unique_ptr<ScreenRenderer> MakeTerminalRenderer(int terminalRows, int terminalColumns) {
  return std::make_unique<TerminalRenderer>(terminalRows, terminalColumns);
}

}  // namespace host
}  // namespace platform
