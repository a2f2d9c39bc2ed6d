// The caller's terminal in door tests: a small ANSI terminal of 80 columns
// and 25 rows that shows what a door sent to the caller, kept apart from
// the kit's own console code so that it checks it. It knows the cursor
// moves (CUP, CUU, CUD, CUF, CUB), the clears (ED, EL), SGR colours with
// bold and blink, cursor save and restore (ESC[s ESC[u, ESC 7 ESC 8), CR,
// LF, BS, TAB and BEL. Like ANSI.SYS on the PC, a character written in the
// last column takes the cursor to the start of the next line at once,
// scrolling at the bottom, and ESC[2J also homes the cursor. A cursor
// position request (ESC[6n) is kept with the position at that moment, for
// the caller to answer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// ANSI's colour numbers (SGR 30 + n, 40 + n), not the PC's.
enum class AnsiColour : uint8_t { kBlack, kRed, kGreen, kYellow, kBlue, kMagenta, kCyan, kWhite };

struct CellLook {
  AnsiColour foreground = AnsiColour::kWhite;
  AnsiColour background = AnsiColour::kBlack;
  bool bold = false;
  bool blink = false;
  bool operator==(const CellLook& other) const {
    return foreground == other.foreground && background == other.background && bold == other.bold &&
           blink == other.blink;
  }
};

struct TerminalCell {
  char ch = ' ';
  CellLook look;
};

struct CursorPosition {
  int row = 1;     // 1 to 25
  int column = 1;  // 1 to 80
  bool operator==(const CursorPosition& other) const { return row == other.row && column == other.column; }
};

class CallerTerminal {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  CallerTerminal();

  // What came from the door, in any pieces: a sequence may be split.
  void Feed(const std::string& bytes);

  // Row `row` (1 to 25) without its trailing blanks.
  std::string Row(int row) const;
  // The rows down to the last one not blank, each without trailing blanks,
  // joined with "\n".
  std::string Text() const;
  // The cell at `row`, `column` (both from 1).
  const TerminalCell& At(int row, int column) const;
  CursorPosition Cursor() const { return cursor_; }
  // The colours new text takes now.
  CellLook CurrentLook() const { return look_; }
  int Bells() const { return bells_; }
  // Everything fed so far without the escape sequences: the text as it was
  // written, controls (CR, LF, ...) included.
  const std::string& Printed() const { return printed_; }
  // Cursor position requests not yet answered, oldest first, each with the
  // position the cursor had when it came; TakeCursorRequest removes the
  // oldest and gives its answer (ESC[row;columnR).
  size_t CursorRequests() const { return requests_.size(); }
  std::string TakeCursorRequest();
  // The screen for a failure message: numbered rows down to the last one
  // not blank, and the cursor.
  std::string Dump() const;

 private:
  enum class State { kText, kEscape, kCharacterSet, kParameters };

  void Put(char ch);
  void LineFeed();
  void Perform(char final);
  void Select();
  void Clear(int fromRow, int fromColumn, int toRow, int toColumn);
  int Parameter(size_t index, int fallback) const;

  TerminalCell cells_[kRows][kColumns];
  CursorPosition cursor_;
  CursorPosition saved_;
  CellLook look_;
  State state_ = State::kText;
  std::vector<int> parameters_;
  bool privateMarker_ = false;
  int bells_ = 0;
  std::string printed_;
  std::vector<CursorPosition> requests_;
};
