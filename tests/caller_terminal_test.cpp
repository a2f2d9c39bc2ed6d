// The caller's terminal of the door tests: sequences in, screen cells out.
// Every expected cell and cursor position is worked out by hand from the
// sequences' meaning (rows and columns from 1).
#include "support/caller_terminal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using C = AnsiColour;

// One expected cell, given row first and then column as in the cursor sequences. The character is
// compared in every check.
struct CellCheck {
  int row;
  int column;
  char ch;
  // Left out, as in {1, 2, 'i'}, the colours of that cell are not compared.
  std::optional<CellLook> look = std::nullopt;
};

struct Case {
  const char* name;
  // A \x escape takes in every hex digit after it, so an ESC followed directly by a digit has to
  // be split into two literals, as the ESC 7 case does.
  std::string fed;
  std::vector<CellCheck> cells;
  CursorPosition cursor;
};

// The look before any colour sequence. The cases pin it down as white on black without bold or
// blink: after 39 and 49 have undone the colours, the E must equal it.
const CellLook kPlain{};

TEST(CallerTerminalTest, SequencesGiveTheseCells) {
  // Cursor moves add up from left to right: in the CUU CUD CUF CUB case row 10 goes up 3 and down
  // 2 to row 9, column 10 goes right 5 and left 1 to column 14, and printing the star leaves the
  // cursor in column 15.
  const Case cases[] = {
      {"text from the top left", "Hi", {{1, 1, 'H', kPlain}, {1, 2, 'i'}, {1, 3, ' '}}, {1, 3}},
      {"CUP", "\x1b[5;10HX", {{5, 10, 'X'}, {1, 1, ' '}}, {5, 11}},
      {"CUP without parameters is home", "\x1b[3;4H\x1b[HY", {{1, 1, 'Y'}, {3, 4, ' '}}, {1, 2}},
      {"CUP with a column only", "\x1b[;5fQ", {{1, 5, 'Q'}}, {1, 6}},
      // Clamped to 25;80, the Z there wraps and scrolls the screen up a row.
      {"CUP beyond the screen", "\x1b[99;99fZ", {{24, 80, 'Z'}, {25, 80, ' '}}, {25, 1}},
      {"CUU CUD CUF CUB", "\x1b[10;10H\x1b[3A\x1b[2B\x1b[5C\x1b[D*", {{9, 14, '*'}}, {9, 15}},
      {"moves stop at the edges", "\x1b[2;2H\x1b[9A\x1b[9D#\x1b[99B\x1b[99C", {{1, 1, '#'}}, {25, 80}},
      {"a count of 0 moves one", "\x1b[0C!", {{1, 2, '!'}}, {1, 3}},
      {"ED 2 clears and homes", "abc\x1b[5;5Hd\x1b[2Jx", {{1, 1, 'x'}, {1, 2, ' '}, {5, 5, ' '}}, {1, 2}},
      {"cleared cells take the background",
       "\x1b[44m\x1b[2J",
       {{10, 10, ' ', CellLook{C::kWhite, C::kBlue, false, false}}},
       {1, 1}},
      {"ED 0 from the cursor on", "ab\r\ncd\x1b[1;2H\x1b[J", {{1, 1, 'a'}, {1, 2, ' '}, {2, 1, ' '}}, {1, 2}},
      {"ED 1 up to the cursor", "ab\r\ncd\x1b[2;1H\x1b[1J", {{1, 2, ' '}, {2, 1, ' '}, {2, 2, 'd'}}, {2, 1}},
      {"EL to the end of the line",
       "abcdef\r\nxy\x1b[1;3H\x1b[K",
       {{1, 2, 'b'}, {1, 3, ' '}, {1, 6, ' '}, {2, 1, 'x'}},
       {1, 3}},
      {"EL 1 to the cursor", "abcdef\x1b[1;3H\x1b[1K", {{1, 1, ' '}, {1, 3, ' '}, {1, 4, 'd'}}, {1, 3}},
      {"EL 2 the whole line", "abcdef\x1b[1;3H\x1b[2K", {{1, 1, ' '}, {1, 6, ' '}}, {1, 3}},
      {"SGR colours, bold and reset",
       "\x1b[1;31;44mA\x1b[0mB",
       {{1, 1, 'A', CellLook{C::kRed, C::kBlue, true, false}}, {1, 2, 'B', kPlain}},
       {1, 3}},
      {"SGR blink, and a bare m resets",
       "\x1b[5;32mA\x1b[mB",
       {{1, 1, 'A', CellLook{C::kGreen, C::kBlack, false, true}}, {1, 2, 'B', kPlain}},
       {1, 3}},
      {"SGR attributes off one by one",
       "\x1b[1;5;36;41mA\x1b[22mB\x1b[25mC\x1b[39mD\x1b[49mE",
       {{1, 1, 'A', CellLook{C::kCyan, C::kRed, true, true}},
        {1, 2, 'B', CellLook{C::kCyan, C::kRed, false, true}},
        {1, 3, 'C', CellLook{C::kCyan, C::kRed, false, false}},
        {1, 4, 'D', CellLook{C::kWhite, C::kRed, false, false}},
        {1, 5, 'E', kPlain}},
       {1, 6}},
      {"the kit's reset form",
       "\x1b[0;1;33;40mW",
       {{1, 1, 'W', CellLook{C::kYellow, C::kBlack, true, false}}},
       {1, 2}},
      {"ESC[s and ESC[u", "\x1b[3;3H\x1b[s\x1b[10;10HP\x1b[uQ", {{3, 3, 'Q'}, {10, 10, 'P'}}, {3, 4}},
      {"ESC 7 and ESC 8",
       "\x1b[4;6H\x1b"
       "7\x1b[20;1H\x1b"
       "8R",
       {{4, 6, 'R'}},
       {4, 7}},
      {"CR, LF and BS", "ab\rc\nd\bX", {{1, 1, 'c'}, {1, 2, 'b'}, {2, 2, 'X'}}, {2, 3}},
      {"BS stops at the first column", "\b\bA", {{1, 1, 'A'}}, {1, 2}},
      {"BEL and other controls show nothing",
       "a\a\x01"
       "b",
       {{1, 1, 'a'}, {1, 2, 'b'}},
       {1, 3}},
      {"TAB to the next stop of eight", "a\tb", {{1, 9, 'b'}}, {1, 10}},
      {"the 81st character wraps", std::string(80, 'x') + "y", {{1, 80, 'x'}, {2, 1, 'y'}}, {2, 2}},
      {"a line feed at the bottom scrolls",
       "top\x1b[25;1Hbottom\r\nnext",
       {{1, 1, ' '}, {24, 1, 'b'}, {25, 1, 'n'}, {25, 5, ' '}},
       {25, 5}},
      {"unknown and private sequences do nothing",
       "\x1b[?7hA\x1b[1;5zB\x1b(C",
       {{1, 1, 'A', kPlain}, {1, 2, 'B'}, {1, 3, ' '}},
       {1, 3}},
  };
  for (const Case& c : cases) {
    // A new terminal for each case, so no cursor position, colour or saved position carries over
    // and every case starts at 1;1.
    CallerTerminal terminal;
    terminal.Feed(c.fed);
    for (const CellCheck& check : c.cells) {
      const TerminalCell& cell = terminal.At(check.row, check.column);
      EXPECT_EQ(cell.ch, check.ch) << c.name << " at " << check.row << ";" << check.column;
      if (check.look)
        EXPECT_TRUE(cell.look == *check.look) << c.name << " at " << check.row << ";" << check.column;
    }
    EXPECT_EQ(terminal.Cursor().row, c.cursor.row) << c.name;
    EXPECT_EQ(terminal.Cursor().column, c.cursor.column) << c.name;
  }
}

// The pieces join up to ESC[1;31mR and ESC[3;7H!, cut after the ESC, after the bracket and between
// the digits of 31, so a half-read sequence and a half-read number must both survive from one Feed
// to the next.
TEST(CallerTerminalTest, ASequenceSplitAcrossPiecesActsOnce) {
  CallerTerminal terminal;
  for (const char* piece : {"\x1b", "[1", ";3", "1mR", "\x1b[", "3;", "7H!"}) terminal.Feed(piece);
  EXPECT_EQ(terminal.At(1, 1).ch, 'R');
  EXPECT_TRUE(terminal.At(1, 1).look == (CellLook{C::kRed, C::kBlack, true, false}));
  EXPECT_EQ(terminal.At(3, 7).ch, '!');
  // Just the R: no byte of the cut sequences was shown as text.
  EXPECT_EQ(terminal.Row(1), "R");
}

TEST(CallerTerminalTest, RowsTextAndWhatWasPrinted) {
  CallerTerminal terminal;
  terminal.Feed("\x1b[2J\x1b[1;33mHello\x1b[0m  \r\n\r\n  wall\a\r\n");
  // The two blanks printed after Hello are dropped from the row, while the leading blanks of row 3
  // stay.
  EXPECT_EQ(terminal.Row(1), "Hello");
  EXPECT_EQ(terminal.Row(2), "");
  EXPECT_EQ(terminal.Row(3), "  wall");
  // Rows are joined by a bare line feed; the empty row 2 is kept, but nothing follows the last row
  // with text.
  EXPECT_EQ(terminal.Text(), "Hello\n\n  wall");
  // The printed stream loses only the escape sequences: trailing blanks, CR LF and the bell
  // remain.
  EXPECT_EQ(terminal.Printed(), "Hello  \r\n\r\n  wall\a\r\n");
  EXPECT_EQ(terminal.Bells(), 1);
  // The dump also ends at the last row with text, although the cursor stands one row below it.
  EXPECT_EQ(terminal.Dump(), " 1|Hello\n 2|\n 3|  wall\ncursor at row 4, column 1");
}

TEST(CallerTerminalTest, CursorRequestsAreAnsweredWithThePositionTheyCameAt) {
  CallerTerminal terminal;
  // ESC[5n asks for the status, not the position, so two requests are counted out of three. The
  // first answer stays 7;12 even though the cursor has moved to 2;3 by the time it is taken.
  terminal.Feed("\x1b[7;12H\x1b[6n\x1b[5n\x1b[2;3H\x1b[6n");
  ASSERT_EQ(terminal.CursorRequests(), 2u);
  EXPECT_EQ(terminal.TakeCursorRequest(), "\x1b[7;12R");
  EXPECT_EQ(terminal.TakeCursorRequest(), "\x1b[2;3R");
  EXPECT_EQ(terminal.CursorRequests(), 0u);
  // With no request waiting, the answer is an empty string.
  EXPECT_EQ(terminal.TakeCursorRequest(), "");
}

}  // namespace
