/*
 * Turns the bytes a door sends into a grid of characters with colours. Feed is a state machine
 * that takes one byte at a time: plain text is recorded and goes through Put into the grid, while
 * a finished ESC[ sequence goes to Perform, which moves the cursor, clears cells or changes the
 * colours. The state and the numbers read so far are members, so a sequence may be cut between two
 * calls. Positions count from 1 and the arrays from 0. The reading methods leave the grid
 * unchanged.
 */
#include "support/caller_terminal.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr char kEscape = 0x1b;

int Clamp(int value, int low, int high) { return std::min(std::max(value, low), high); }

}  // namespace

CallerTerminal::CallerTerminal() = default;

void CallerTerminal::Feed(const std::string& bytes) {
  for (char ch : bytes) {
    switch (state_) {
      case State::kText:
        if (ch == kEscape) {
          state_ = State::kEscape;
          break;
        }
        // Controls are recorded here as well as acted on. Bytes taken in the other states are not,
        // so a word with a colour change inside it still reads as one run.
        printed_ += ch;
        Put(ch);
        break;
      case State::kEscape:
        if (ch == '[') {
          state_ = State::kParameters;
          parameters_.clear();
          privateMarker_ = false;
          break;
        }
        // The two-character forms of cursor save and restore; a character
        // set choice (ESC ( x, ESC ) x) and any other ESC x are dropped whole.
        if (ch == '7') saved_ = cursor_;
        if (ch == '8') cursor_ = saved_;
        state_ = (ch == '(' || ch == ')') ? State::kCharacterSet : State::kText;
        break;
      case State::kCharacterSet:
        state_ = State::kText;
        break;
      case State::kParameters:
        if (ch >= '0' && ch <= '9') {
          // The first digit opens the entry: "12;5" becomes 1, then 1 * 10 + 2, then a new entry
          // 5. The cap at 9999 keeps a long run of digits from overflowing the int.
          if (parameters_.empty()) parameters_.push_back(0);
          parameters_.back() = std::min(parameters_.back() * 10 + (ch - '0'), 9999);
        } else if (ch == ';') {
          // A leading ';' stands for an omitted first number, so ESC[;5H gives {0, 5}.
          if (parameters_.empty()) parameters_.push_back(0);
          parameters_.push_back(0);
        } else if (ch == '?' || ch == '=' || ch == '>' || ch == '<') {
          privateMarker_ = true;
        } else if (ch >= 0x40 && ch <= 0x7e) {
          // A marked sequence is read to its final byte but has no effect: ESC[?1J clears nothing.
          if (!privateMarker_) Perform(ch);
          state_ = State::kText;
        } else if (ch < 0x20 || ch > 0x7e) {
          state_ = State::kText;  // a broken sequence: what follows is text again
        }
        // Bytes from space to '/' and ':' match no branch; they are skipped and the sequence goes
        // on.
        break;
    }
  }
}

void CallerTerminal::Put(char ch) {
  switch (ch) {
    case '\r':
      cursor_.column = 1;
      return;
    case '\n':
      LineFeed();
      return;
    case '\b':
      if (cursor_.column > 1) --cursor_.column;
      return;
    case '\a':
      ++bells_;
      return;
    case '\t':
      // Tab stops are columns 9, 17 and so on: column 10 gives 9 / 8 * 8 + 9 = 17. From column 73
      // the sum is 81, held at 80, so a tab does not wrap.
      cursor_.column = std::min((cursor_.column - 1) / 8 * 8 + 9, kColumns);
      return;
    default:
      break;
  }
  // The cast keeps bytes from 0x80 up from counting as negative, and so as controls, where char is
  // signed.
  if (static_cast<unsigned char>(ch) < 0x20) return;  // other controls show nothing
  TerminalCell& cell = cells_[cursor_.row - 1][cursor_.column - 1];
  cell.ch = ch;
  cell.look = look_;
  if (cursor_.column < kColumns) {
    ++cursor_.column;
  } else {
    // A full row of 80 characters followed by CR LF therefore leaves an empty row below it.
    cursor_.column = 1;
    LineFeed();
  }
}

void CallerTerminal::LineFeed() {
  if (cursor_.row < kRows) {
    ++cursor_.row;
    return;
  }
  // Going from the top down, each row is copied before it is overwritten. Saved and requested
  // cursor positions do not move with the text.
  for (int row = 1; row < kRows; ++row)
    std::copy(std::begin(cells_[row]), std::end(cells_[row]), cells_[row - 1]);
  for (TerminalCell& cell : cells_[kRows - 1]) cell = TerminalCell{' ', look_};
}

// Zero and missing count the same, so ESC[H and ESC[0;0H both mean 1;1. Where zero is a choice of
// its own, as for J and K, the fallback passed is 0.
int CallerTerminal::Parameter(size_t index, int fallback) const {
  if (index >= parameters_.size() || parameters_[index] == 0) return fallback;
  return parameters_[index];
}

void CallerTerminal::Perform(char final) {
  int n = Parameter(0, 1);
  switch (final) {
    case 'H':
    case 'f':
      // Moves are clamped because Put and Clear index the grid from the cursor unchecked;
      // ESC[99;99H ends at 25;80.
      cursor_.row = Clamp(Parameter(0, 1), 1, kRows);
      cursor_.column = Clamp(Parameter(1, 1), 1, kColumns);
      break;
    case 'A':
      cursor_.row = Clamp(cursor_.row - n, 1, kRows);
      break;
    case 'B':
      cursor_.row = Clamp(cursor_.row + n, 1, kRows);
      break;
    case 'C':
      cursor_.column = Clamp(cursor_.column + n, 1, kColumns);
      break;
    case 'D':
      cursor_.column = Clamp(cursor_.column - n, 1, kColumns);
      break;
    case 'J':
      switch (Parameter(0, 0)) {
        case 0:
          Clear(cursor_.row, cursor_.column, kRows, kColumns);
          break;
        case 1:
          Clear(1, 1, cursor_.row, cursor_.column);
          break;
        case 2:
          Clear(1, 1, kRows, kColumns);
          cursor_ = CursorPosition{};
          break;
      }
      break;
    case 'K':
      switch (Parameter(0, 0)) {
        case 0:
          Clear(cursor_.row, cursor_.column, cursor_.row, kColumns);
          break;
        case 1:
          Clear(cursor_.row, 1, cursor_.row, cursor_.column);
          break;
        case 2:
          Clear(cursor_.row, 1, cursor_.row, kColumns);
          break;
      }
      break;
    case 'm':
      Select();
      break;
    case 's':
      // The same single slot as ESC 7 uses; it holds the position without the colours.
      saved_ = cursor_;
      break;
    case 'u':
      cursor_ = saved_;
      break;
    case 'n':
      if (Parameter(0, 0) == 6) requests_.push_back(cursor_);
      break;
    default:
      break;  // a sequence this terminal does not know does nothing
  }
}

// Numbers apply from left to right: ESC[0;1;33m gives bold yellow on black, ESC[1;0m ends plain.
// ESC[m has no number and resets like 0; unknown numbers are passed over.
void CallerTerminal::Select() {
  if (parameters_.empty()) parameters_.push_back(0);
  for (int p : parameters_) {
    if (p == 0) {
      look_ = CellLook{};
    } else if (p == 1) {
      look_.bold = true;
    } else if (p == 5) {
      look_.blink = true;
    } else if (p == 22) {
      look_.bold = false;
    } else if (p == 25) {
      look_.blink = false;
    } else if (p >= 30 && p <= 37) {
      look_.foreground = static_cast<AnsiColour>(p - 30);
    } else if (p == 39) {
      look_.foreground = CellLook{}.foreground;
    } else if (p >= 40 && p <= 47) {
      look_.background = static_cast<AnsiColour>(p - 40);
    } else if (p == 49) {
      look_.background = CellLook{}.background;
    }
  }
}

// From one cell to another in reading order, both included; the cleared
// cells take the current colours.
void CallerTerminal::Clear(int fromRow, int fromColumn, int toRow, int toColumn) {
  // Cells are numbered in reading order from 0: row 2, column 5 is 84, and 84 / 80 = 1, 84 % 80 =
  // 4 lead back to the array indexes.
  int from = (fromRow - 1) * kColumns + fromColumn - 1;
  int to = (toRow - 1) * kColumns + toColumn - 1;
  for (int i = from; i <= to; ++i) cells_[i / kColumns][i % kColumns] = TerminalCell{' ', look_};
}

std::string CallerTerminal::Row(int row) const {
  std::string text;
  if (row < 1 || row > kRows) return text;
  for (const TerminalCell& cell : cells_[row - 1]) text += cell.ch;
  // In a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string CallerTerminal::Text() const {
  int last = kRows;
  while (last > 0 && Row(last).empty()) --last;
  std::string text;
  for (int row = 1; row <= last; ++row) {
    if (row > 1) text += '\n';
    text += Row(row);
  }
  return text;
}

const TerminalCell& CallerTerminal::At(int row, int column) const {
  // A position off the screen gives the nearest edge cell. The reference is to the live cell, so
  // later output shows through it.
  return cells_[Clamp(row, 1, kRows) - 1][Clamp(column, 1, kColumns) - 1];
}

std::string CallerTerminal::TakeCursorRequest() {
  if (requests_.empty()) return std::string();
  CursorPosition at = requests_.front();
  requests_.erase(requests_.begin());
  char answer[16];
  std::snprintf(answer, sizeof answer, "\x1b[%d;%dR", at.row, at.column);
  return answer;
}

std::string CallerTerminal::Dump() const {
  int last = kRows;
  while (last > 1 && Row(last).empty()) --last;
  std::string dump;
  char label[8];
  for (int row = 1; row <= last; ++row) {
    std::snprintf(label, sizeof label, "%2d|", row);
    dump += label + Row(row) + "\n";
  }
  std::snprintf(label, sizeof label, "%d", cursor_.row);
  dump += std::string("cursor at row ") + label;
  std::snprintf(label, sizeof label, "%d", cursor_.column);
  dump += std::string(", column ") + label;
  return dump;
}
