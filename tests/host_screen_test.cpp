// The host's virtual PC text screen, its renderers, the screen dump and the
// keyboard.
#include "platform/host/host_screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/console_output.h"
#include "platform/host/screen_renderer.h"
#include "platform/host/terminal_keys.h"
#include "platform/screen.h"
#include "support/screen_dump.h"

namespace {

using platform::host::Cell;
using platform::host::Cp437ToUtf8;
using platform::host::ScreenCell;
using platform::host::ScreenRowText;

// The length travels as 16 bits, so a text must stay below 65536 bytes or only its remainder would
// be written.
void Write(const std::string& text) {
  platform::WriteStdOut(text.data(), static_cast<uint16_t>(text.size()));
}

// Columns and rows count from 1 here, as they do for ScreenCell. The result is UTF-8, so it can be
// compared with a glyph typed in this source.
std::string CellText(int column, int row) { return Cp437ToUtf8(ScreenCell(column, row).ch); }

class ScreenTest : public ::testing::Test {
 protected:
  // The screen and the key queue outlive a single test, so both are put back before each one.
  // Without this, a window, attribute or key left by one test would change the result of the next.
  void SetUp() override {
    platform::host::ScreenReset();
    platform::host::ClearKeys();
  }
};

// Runs a screen session with standard output going to a file and standard
// input from /dev/null, as a program run from a script would.
class SessionCapture {
 public:
  // The order matters: the environment and both descriptors must be in place before
  // ScreenSessionBegin, so the session starts with the requested renderer and its first byte
  // already lands in the file.
  SessionCapture(const char* renderer, const char* dumpPath = nullptr) {
    setenv("GANTRY_SCREEN", renderer, 1);
    if (dumpPath)
      setenv("GANTRY_SCREEN_DUMP", dumpPath, 1);
    else
      unsetenv("GANTRY_SCREEN_DUMP");
    // mkstemp replaces the X's in place, so this has to be a writable array, and the path can be
    // copied only after the call.
    char name[] = "/tmp/gantry-screen-XXXXXX";
    int fd = mkstemp(name);
    path_ = name;
    // Anything the test runner still has buffered must leave now, or it would be flushed into the
    // capture file after the switch.
    std::fflush(stdout);
    // Duplicates of the real descriptors, kept so that End can put them back.
    savedOut_ = dup(1);
    savedIn_ = dup(0);
    dup2(fd, 1);
    // Descriptor 1 now refers to the file as well, so closing this one does not close the file.
    close(fd);
    // Reading from /dev/null reports end of file at once, so no read of standard input can block a
    // test.
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    close(null);
    platform::host::ScreenSessionBegin();
  }
  // A test that calls End itself must not have it run twice, since the saved descriptors are
  // closed by then. The file is deleted here, so Output has to be read while the object still
  // exists.
  ~SessionCapture() {
    if (!ended_) End();
    std::remove(path_.c_str());
  }
  // The session ends while descriptor 1 is still the file, so the closing output is captured too.
  // Only then is stdio flushed and the real descriptors restored; restoring first would send the
  // last bytes to the test log.
  void End() {
    platform::host::ScreenSessionEnd();
    ended_ = true;
    std::fflush(stdout);
    dup2(savedOut_, 1);
    dup2(savedIn_, 0);
    close(savedOut_);
    close(savedIn_);
    // The environment belongs to the whole process, so both settings are removed for the tests
    // that follow.
    unsetenv("GANTRY_SCREEN");
    unsetenv("GANTRY_SCREEN_DUMP");
  }
  // Everything written to standard output so far.
  std::string Output() const {
    // Opening the file by its path gives a separate read position, so this works in mid-session
    // without disturbing the writer. It sees what has reached the descriptor, not what still sits
    // in a buffer.
    std::ifstream in(path_, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

 private:
  std::string path_;
  int savedOut_ = -1, savedIn_ = -1;
  // Set once the session is over and the descriptors are given back; the destructor checks it.
  bool ended_ = false;
};

TEST_F(ScreenTest, PowerOnStateIsMode3WithTheWholeScreenBlankInLightGrey) {
  EXPECT_EQ(platform::VideoMode(), 3);
  EXPECT_EQ(platform::ScreenWidth(), 80);
  EXPECT_EQ(platform::ScreenHeight(), 25);
  EXPECT_EQ(platform::TextAttr(), 0x07);
  EXPECT_EQ(platform::WhereX(), 1);
  EXPECT_EQ(platform::WhereY(), 1);
  EXPECT_TRUE(platform::host::DirectVideo());
  // The bottom right corner, the last cell that exists in 1-based coordinates.
  Cell corner = ScreenCell(80, 25);
  EXPECT_EQ(corner.ch, ' ');
  EXPECT_EQ(corner.attr, 0x07);
  // A position off the screen reads as character 0 with attribute 0, which differs from a blank
  // cell's space in 07h.
  EXPECT_EQ(ScreenCell(81, 1).ch, 0);  // outside the screen
  EXPECT_EQ(ScreenCell(1, 0).attr, 0);
}

TEST_F(ScreenTest, CharacterInTheLastColumnWrapsTheCursorAtOnce) {
  platform::GotoXY(79, 3);
  platform::SetTextAttr(0x1E);
  Write("ab");
  EXPECT_EQ(ScreenCell(79, 3).ch, 'a');
  EXPECT_EQ(ScreenCell(80, 3).ch, 'b');
  EXPECT_EQ(ScreenCell(80, 3).attr, 0x1E);
  // The cursor moves on as soon as column 80 is filled, not when the next character arrives as on
  // many terminals. So "b" at (80, 3) already leaves it at (1, 4).
  EXPECT_EQ(platform::WhereX(), 1);
  EXPECT_EQ(platform::WhereY(), 4);
  Write("c");
  EXPECT_EQ(ScreenCell(1, 4).ch, 'c');
}

TEST_F(ScreenTest, LineFeedOrWrapOnTheBottomRowScrollsInALineOfTheCurrentAttribute) {
  // The texts are short, so even the one on row 25 stays clear of the last column and nothing
  // scrolls yet.
  for (int row = 1; row <= 25; ++row) {
    platform::GotoXY(1, static_cast<uint8_t>(row));
    Write("row" + std::to_string(row));
  }
  platform::SetTextAttr(0x1E);
  platform::GotoXY(5, 25);
  // One scroll moves each text up a row: row 1 shows "row2", row 24 shows "row25". The new bottom
  // row is filled with 1Eh across its width, while the moved rows keep their 07h.
  platform::PutChar(10);
  EXPECT_EQ(ScreenRowText(1), "row2");
  EXPECT_EQ(ScreenRowText(24), "row25");
  EXPECT_EQ(ScreenRowText(25), "");
  EXPECT_EQ(ScreenCell(1, 25).attr, 0x1E);
  EXPECT_EQ(ScreenCell(80, 25).attr, 0x1E);
  EXPECT_EQ(ScreenCell(1, 24).attr, 0x07);
  EXPECT_EQ(platform::WhereX(), 5);  // a line feed keeps the column
  EXPECT_EQ(platform::WhereY(), 25);

  platform::SetTextAttr(0x4F);
  platform::GotoXY(80, 25);
  // The character is drawn at (80, 25) first and the wrap then scrolls, so "z" ends up on row 24
  // in the same 4Fh that fills the new row 25. This is the second scroll, hence "row3" at the top.
  Write("z");
  EXPECT_EQ(ScreenRowText(1), "row3");
  EXPECT_EQ(ScreenCell(80, 24).ch, 'z');
  EXPECT_EQ(ScreenCell(80, 24).attr, 0x4F);
  EXPECT_EQ(ScreenCell(1, 25).attr, 0x4F);
  EXPECT_EQ(platform::WhereX(), 1);
  EXPECT_EQ(platform::WhereY(), 25);
}

TEST_F(ScreenTest, CarriageReturnLineFeedAndBackspaceOnlyMoveTheCursor) {
  platform::GotoXY(10, 5);
  Write("xy");
  platform::PutChar(13);
  EXPECT_EQ(platform::WhereX(), 1);
  EXPECT_EQ(platform::WhereY(), 5);
  // From column 3 the backspaces go to 2, then 1, and the third has no effect; it does not climb
  // to the row above.
  platform::GotoXY(3, 5);
  platform::PutChar(8);
  platform::PutChar(8);
  platform::PutChar(8);  // stops at column 1
  EXPECT_EQ(platform::WhereX(), 1);
  platform::GotoXY(7, 5);
  platform::PutChar(10);
  EXPECT_EQ(platform::WhereX(), 7);
  EXPECT_EQ(platform::WhereY(), 6);
  // Nine blanks come first because the text began in column 10.
  EXPECT_EQ(ScreenRowText(5), "         xy");  // nothing erased
}

TEST_F(ScreenTest, EveryOtherByteIsDrawnAsItsGlyph) {
  // Bell, tab, form feed and escape are among these and none is acted on. Each byte takes one
  // cell, so seven bytes leave the cursor in column 8.
  const uint8_t bytes[] = {0, 7, 9, 12, 27, 127, 255};
  for (uint8_t b : bytes) platform::PutChar(b);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(ScreenCell(i + 1, 1).ch, bytes[i]) << i;
  EXPECT_EQ(platform::WhereX(), 8);
  EXPECT_EQ(CellText(2, 1), "•");
  EXPECT_EQ(CellText(5, 1), "←");
}

TEST_F(ScreenTest, WindowKeepsOutputAndCursorInsideIt) {
  // Window corners are absolute and inclusive, so 10 to 20 gives 11 columns. The cursor is counted
  // from the window's own corner, so (1, 1) is now the screen's (10, 5).
  platform::SetWindow(10, 5, 20, 8);
  EXPECT_EQ(platform::WindowWidth(), 11);
  EXPECT_EQ(platform::WhereX(), 1);
  EXPECT_EQ(platform::WhereY(), 1);
  Write("0123456789AB");  // 11 columns wide: B wraps to the window's next row
  EXPECT_EQ(ScreenCell(10, 5).ch, '0');
  EXPECT_EQ(ScreenCell(20, 5).ch, 'A');
  EXPECT_EQ(ScreenCell(10, 6).ch, 'B');
  EXPECT_EQ(platform::WhereX(), 2);
  EXPECT_EQ(platform::WhereY(), 2);

  platform::GotoXY(11, 4);
  EXPECT_EQ(platform::WhereX(), 11);
  EXPECT_EQ(platform::WhereY(), 4);
  platform::PutChar(13);
  EXPECT_EQ(platform::WhereX(), 1);

  // Scrolling moves the window's rows only.
  platform::GotoXY(1, 1);
  // The reset also restores the full-screen window; without it GotoXY would ignore the rows below
  // the window in the loop that follows.
  platform::host::ScreenReset();
  for (int row = 1; row <= 25; ++row) {
    platform::GotoXY(1, static_cast<uint8_t>(row));
    // Thirty letters reach past column 20, so there is text on both sides of the window to check
    // for stray changes.
    Write(std::string(30, static_cast<char>('a' + row - 1)));
  }
  platform::SetWindow(10, 5, 20, 8);
  platform::SetTextAttr(0x70);
  platform::GotoXY(1, 4);
  // The cursor is on the window's last row, so rows 6 to 8 move up to 5 to 7 within columns 10 to
  // 20. The "f" of row 6 appears on row 5, the "h" of row 8 on row 7, and row 8 becomes blank in
  // 70h.
  platform::PutChar(10);
  EXPECT_EQ(ScreenCell(10, 5).ch, 'f');
  EXPECT_EQ(ScreenCell(10, 7).ch, 'h');
  EXPECT_EQ(ScreenCell(10, 8).ch, ' ');
  EXPECT_EQ(ScreenCell(10, 8).attr, 0x70);
  EXPECT_EQ(ScreenCell(20, 8).attr, 0x70);
  EXPECT_EQ(ScreenCell(9, 5).ch, 'e');   // left of the window
  EXPECT_EQ(ScreenCell(21, 5).ch, 'e');  // right of it
  EXPECT_EQ(ScreenCell(21, 8).ch, 'h');
  EXPECT_EQ(ScreenCell(10, 9).ch, 'i');  // below it

  // Clearing is bounded by the window as well: the cells inside turn blank in 70h and the letters
  // around it stay.
  platform::ClrScr();
  EXPECT_EQ(platform::WhereX(), 1);
  EXPECT_EQ(platform::WhereY(), 1);
  EXPECT_EQ(ScreenCell(10, 5).ch, ' ');
  EXPECT_EQ(ScreenCell(20, 8).attr, 0x70);
  EXPECT_EQ(ScreenCell(9, 5).ch, 'e');
  EXPECT_EQ(ScreenCell(21, 8).ch, 'h');
  EXPECT_EQ(ScreenCell(10, 9).ch, 'i');
}

// A text given to PutChars in one call lands as the same bytes put one by
// one would land it; each case checks the cells it is about by hand as well.
TEST_F(ScreenTest, PutCharsLandsAsPutCharOneByOne) {
  // A cell worked out by hand. These checks still catch a fault that PutChar and PutChars have in
  // common, which comparing the two against each other would miss.
  struct ExpectedCell {
    int column, row;  // absolute
    uint8_t ch;
    uint8_t attr;
  };
  struct Case {
    const char* what;
    uint8_t mode;
    // Inclusive absolute corners. With 11 to 30 the window is 20 wide, so cursor (18, 5) is the
    // screen's (28, 10): "abc" fills columns 28 to 30, the wrap scrolls it to row 9, and "def"
    // starts at column 11 of row 10.
    uint8_t left, top, right, bottom;  // the window
    uint8_t column, row;               // the cursor, window-relative
    // For "ab\rc\nd\be" from (5, 2): "a" and "b" take columns 5 and 6, "c" goes to column 1, the
    // line feed keeps column 2, "d" lands at (2, 3), and after the backspace "e" replaces it. The
    // cursor ends at (3, 3).
    std::string text;
    std::vector<ExpectedCell> cells;
    // Where the cursor must end. In the status line case "abc" fills row 24 and the wrap scrolls;
    // "d" starts the new row and its line feed scrolls again, so "ef" ends at column 3 of row 24
    // with row 25 untouched.
    int endColumn, endRow;  // window-relative
  };
  // Before each case every row shows its letter in attribute 07h ("a" on
  // row 1 to "y" on row 25); the text is written in attribute 1Eh.
  const Case cases[] = {
      {"a run that stays short of the last column",
       3,
       1,
       1,
       80,
       25,
       10,
       3,
       "abc",
       {{10, 3, 'a', 0x1E}, {12, 3, 'c', 0x1E}, {13, 3, 'c', 0x07}},
       13,
       3},
      {"a run that ends in the last column wraps the cursor",
       3,
       1,
       1,
       80,
       25,
       76,
       3,
       "vwxyz",
       {{76, 3, 'v', 0x1E}, {80, 3, 'z', 0x1E}, {1, 4, 'd', 0x07}},
       1,
       4},
      {"a run across the last column goes on in the next row",
       3,
       1,
       1,
       80,
       25,
       79,
       3,
       "wxyz",
       {{79, 3, 'w', 0x1E}, {80, 3, 'x', 0x1E}, {1, 4, 'y', 0x1E}, {2, 4, 'z', 0x1E}},
       3,
       4},
      {"a run across the bottom row's last column scrolls",
       3,
       1,
       1,
       80,
       25,
       79,
       25,
       "wxyz",
       {{1, 1, 'b', 0x07}, {79, 24, 'w', 0x1E}, {80, 24, 'x', 0x1E}, {1, 25, 'y', 0x1E}, {3, 25, ' ', 0x1E}},
       3,
       25},
      {"cursor moves inside the text",
       3,
       1,
       1,
       80,
       25,
       5,
       2,
       "ab\rc\nd\be",
       {{5, 2, 'a', 0x1E}, {6, 2, 'b', 0x1E}, {1, 2, 'c', 0x1E}, {2, 3, 'e', 0x1E}, {3, 3, 'c', 0x07}},
       3,
       3},
      {"a scroll window above a status line, scrolled by a wrap and by a line feed",
       3,
       1,
       1,
       80,
       24,
       78,
       24,
       "abcd\r\nef",
       {{1, 1, 'c', 0x07},
        {78, 22, 'a', 0x1E},
        {80, 22, 'c', 0x1E},
        {1, 23, 'd', 0x1E},
        {1, 24, 'e', 0x1E},
        {2, 24, 'f', 0x1E},
        {1, 25, 'y', 0x07}},
       3,
       24},
      {"a narrow window wraps and scrolls at its own edges",
       3,
       11,
       6,
       30,
       10,
       18,
       5,
       "abcdef",
       {{28, 9, 'a', 0x1E},
        {30, 9, 'c', 0x1E},
        {11, 10, 'd', 0x1E},
        {13, 10, 'f', 0x1E},
        {31, 10, 'j', 0x07},
        {10, 10, 'j', 0x07},
        {11, 6, 'g', 0x07}},
       4,
       5},
      {"runs longer than eight bytes, with cursor moves, a form feed, a 0Eh and high bytes among them",
       3,
       1,
       1,
       80,
       25,
       1,
       5,
       "0123456789AB\x0C\x0E\xB0\xDB"
       "qrstuvwx\bYZ0123456789ABC\rD\n!",
       {{12, 5, 'B', 0x1E},
        {13, 5, 0x0C, 0x1E},
        {14, 5, 0x0E, 0x1E},
        {15, 5, 0xB0, 0x1E},
        {16, 5, 0xDB, 0x1E},
        {23, 5, 'w', 0x1E},
        {24, 5, 'Y', 0x1E},
        {25, 5, 'Z', 0x1E},
        {35, 5, '9', 0x1E},
        {38, 5, 'C', 0x1E},
        {39, 5, 'e', 0x07},
        {1, 5, 'D', 0x1E},
        {2, 6, '!', 0x1E}},
       3,
       6},
      {"a 40-column screen",
       1,
       1,
       1,
       40,
       25,
       39,
       1,
       "abc",
       {{39, 1, 'a', 0x1E}, {40, 1, 'b', 0x1E}, {1, 2, 'c', 0x1E}},
       2,
       2},
  };
  // The steps depend on each other: the mode change blanks the screen and restores the full
  // window, the letters need that window and 07h, and the cursor is relative to the window, so it
  // follows SetWindow. The attribute comes last so that it colours the tested text alone.
  auto prepare = [](const Case& c) {
    platform::host::ScreenReset();
    platform::SetTextMode(c.mode);
    for (uint8_t row = 1; row <= 25; ++row) {
      platform::GotoXY(1, row);
      std::string letters(platform::ScreenWidth(), static_cast<char>('a' + row - 1));
      // Stops one short of the width, because a character in the last column of row 25 would
      // scroll the letters away. The last column therefore stays blank in each row.
      for (size_t i = 0; i + 1 < letters.size(); ++i) platform::PutChar(static_cast<uint8_t>(letters[i]));
    }
    platform::SetWindow(c.left, c.top, c.right, c.bottom);
    platform::GotoXY(c.column, c.row);
    platform::SetTextAttr(0x1E);
  };
  // Packs a cell into 16 bits, character low and attribute high, so "a" in 1Eh is 1E61h. The
  // cursor is added as a last entry, which lets one comparison cover both. On a 40-column screen,
  // columns 41 to 80 read as 0 in both runs.
  auto screen = [] {
    std::vector<uint16_t> cells;
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column)
        cells.push_back(
            static_cast<uint16_t>(ScreenCell(column, row).ch | ScreenCell(column, row).attr << 8));
    cells.push_back(static_cast<uint16_t>(platform::WhereX() | platform::WhereY() << 8));
    return cells;
  };
  for (const Case& c : cases) {
    prepare(c);
    // The cast keeps bytes such as B0h in the range 0 to 255 where char is signed.
    for (char ch : c.text) platform::PutChar(static_cast<uint8_t>(ch));
    std::vector<uint16_t> oneByOne = screen();

    // The same starting state again, so any difference comes from the way the text was handed
    // over.
    prepare(c);
    platform::PutChars(c.text.data(), static_cast<uint16_t>(c.text.size()));
    for (const ExpectedCell& e : c.cells) {
      EXPECT_EQ(ScreenCell(e.column, e.row).ch, e.ch) << c.what << " at " << e.column << "," << e.row;
      EXPECT_EQ(ScreenCell(e.column, e.row).attr, e.attr) << c.what << " at " << e.column << "," << e.row;
    }
    EXPECT_EQ(platform::WhereX(), c.endColumn) << c.what;
    EXPECT_EQ(platform::WhereY(), c.endRow) << c.what;
    // The full comparison finds changes in cells that the case does not list.
    EXPECT_EQ(screen(), oneByOne) << c.what;
  }
}

TEST_F(ScreenTest, GotoOutsideTheWindowIsIgnored) {
  platform::SetWindow(10, 5, 20, 8);
  platform::GotoXY(3, 2);
  // Plain ints, so that a failure message prints numbers; uint8_t would be streamed as characters.
  struct Position {
    int column, row;
  };
  // The window is 11 by 4, so 12 and 5 lie just past its edges, and 0 lies just before them. In
  // each case the cursor must stay at (3, 2), not move to the nearest edge.
  const Position outside[] = {{0, 1}, {1, 0}, {12, 1}, {1, 5}, {0, 0}, {255, 255}};
  for (const Position& p : outside) {
    platform::GotoXY(static_cast<uint8_t>(p.column), static_cast<uint8_t>(p.row));
    EXPECT_EQ(platform::WhereX(), 3) << p.column << "," << p.row;
    EXPECT_EQ(platform::WhereY(), 2) << p.column << "," << p.row;
  }
  platform::GotoXY(11, 4);  // the window's far corner is inside
  EXPECT_EQ(platform::WhereX(), 11);
  EXPECT_EQ(platform::WhereY(), 4);
}

// A cell written at an absolute position, outside the window too, and the
// screen's last cell among them: nothing wraps or scrolls, and the cursor
// and attribute stay; off the screen nothing is written.
TEST_F(ScreenTest, CellWrittenAnywhereMovesNothing) {
  // Row 25 is left outside the window, so the writes to it go where the cursor cannot.
  platform::SetWindow(1, 1, 80, 24);
  platform::SetTextAttr(0x1E);
  platform::GotoXY(5, 24);
  platform::PutChar('a');
  platform::WriteCellAt(80, 25, 'Z', 0x70);
  platform::WriteCellAt(1, 25, 'A', 0x4F);
  platform::WriteCellAt(81, 25, 'X', 0x70);
  platform::WriteCellAt(1, 26, 'X', 0x70);
  platform::WriteCellAt(0, 1, 'X', 0x70);
  EXPECT_EQ(platform::host::ScreenCell(80, 25).ch, 'Z');
  EXPECT_EQ(platform::host::ScreenCell(80, 25).attr, 0x70);
  EXPECT_EQ(platform::host::ScreenCell(1, 25).ch, 'A');
  EXPECT_EQ(platform::host::ScreenCell(1, 25).attr, 0x4F);
  // The window's bottom row would have moved up to row 23 had anything scrolled.
  EXPECT_EQ(platform::host::ScreenCell(5, 24).ch, 'a') << "no scroll";
  // A column of 0 clamped to 1 would have left an "X" here.
  EXPECT_EQ(platform::host::ScreenRowText(1), "");
  EXPECT_EQ(platform::WhereX(), 6);
  EXPECT_EQ(platform::WhereY(), 24);
  EXPECT_EQ(platform::TextAttr(), 0x1E);
}

TEST_F(ScreenTest, InvalidWindowsAreIgnored) {
  // A valid window that differs from the full screen, so it shows whether a rejected call changed
  // anything.
  platform::SetWindow(2, 2, 79, 24);
  struct Window {
    int left, top, right, bottom;
  };
  // Each entry breaks one rule: left below 1, top below 1, right above 80, bottom above 25, left
  // beyond right, top beyond bottom.
  const Window invalid[] = {{0, 1, 80, 25}, {1, 0, 80, 25}, {1, 1, 81, 25},
                            {1, 1, 80, 26}, {10, 1, 9, 25}, {1, 10, 80, 9}};
  for (const Window& w : invalid)
    platform::SetWindow(static_cast<uint8_t>(w.left), static_cast<uint8_t>(w.top),
                        static_cast<uint8_t>(w.right), static_cast<uint8_t>(w.bottom));
  platform::GotoXY(78, 23);  // inside 2..79 x 2..24 only
  EXPECT_EQ(platform::WhereX(), 78);
  EXPECT_EQ(platform::WhereY(), 23);
  // The window is 78 columns wide, so column 79 is refused and the cursor stays. A full-screen
  // window would have accepted it.
  platform::GotoXY(79, 1);
  EXPECT_EQ(platform::WhereX(), 78);
}

TEST_F(ScreenTest, ClrEolBlanksFromTheCursorToTheWindowEdgeInTheCurrentAttribute) {
  Write(std::string(80, 'x'));
  // The window starts in column 1, so its columns equal the screen's, and it ends at 60 to leave
  // text on its right.
  platform::SetWindow(1, 1, 60, 25);
  platform::GotoXY(41, 1);
  platform::SetTextAttr(0x2A);
  // Changes columns 41 to 60 alone; the neighbours at 40 and 61 keep their "x", and the cursor
  // does not move.
  platform::ClrEol();
  EXPECT_EQ(ScreenCell(40, 1).ch, 'x');
  EXPECT_EQ(ScreenCell(40, 1).attr, 0x07);
  EXPECT_EQ(ScreenCell(41, 1).ch, ' ');
  EXPECT_EQ(ScreenCell(41, 1).attr, 0x2A);
  EXPECT_EQ(ScreenCell(60, 1).attr, 0x2A);
  EXPECT_EQ(ScreenCell(61, 1).ch, 'x');
  EXPECT_EQ(platform::WhereX(), 41);
  EXPECT_EQ(platform::WhereY(), 1);
}

TEST_F(ScreenTest, ClrScrFillsTheScreenInTheCurrentAttributeAndHomesTheCursor) {
  Write("hello");
  platform::GotoXY(30, 12);
  platform::SetTextAttr(0x1F);
  platform::ClrScr();
  EXPECT_EQ(platform::WhereX(), 1);
  EXPECT_EQ(platform::WhereY(), 1);
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) {
      Cell cell = ScreenCell(column, row);
      // ASSERT stops at the first wrong cell, where EXPECT could report up to 2000 of them.
      ASSERT_EQ(cell.ch, ' ');
      ASSERT_EQ(cell.attr, 0x1F);
    }
}

TEST_F(ScreenTest, TextModesSetTheWidthAndStartFromABlankScreen) {
  struct Mode {
    uint8_t mode;
    int width;
  };
  const Mode modes[] = {{0, 40}, {1, 40}, {2, 80}, {3, 80}, {7, 80}};
  for (const Mode& m : modes) {
    // Each pass leaves behind a small window, a colour and some text, so the mode change has
    // something to undo.
    platform::SetWindow(2, 2, 10, 10);
    platform::SetTextAttr(0x4E);
    Write("abc");
    platform::SetTextMode(m.mode);
    EXPECT_EQ(platform::VideoMode(), m.mode);
    EXPECT_EQ(platform::ScreenWidth(), m.width);
    EXPECT_EQ(platform::WindowWidth(), m.width);
    EXPECT_EQ(platform::ScreenHeight(), 25);
    EXPECT_EQ(platform::WhereX(), 1);
    EXPECT_EQ(platform::WhereY(), 1);
    EXPECT_EQ(ScreenCell(2, 2).ch, ' ');
    EXPECT_EQ(ScreenCell(2, 2).attr, 0x07);
    EXPECT_EQ(ScreenCell(m.width + 1, 1).ch, 0);  // past the right edge
    // The window is the whole new screen: output wraps at its width.
    platform::GotoXY(static_cast<uint8_t>(m.width), 25);
    EXPECT_EQ(platform::WhereX(), m.width);
    // This fills the last cell of row 25, so the wrap scrolls and the character is found on row
    // 24.
    Write("!");
    EXPECT_EQ(ScreenCell(m.width, 24).ch, '!');
    EXPECT_EQ(platform::WhereY(), 25);
  }
  // The mode stays at 7 because that is the last one the loop set.
  platform::SetTextMode(4);  // a graphics mode: not switched to
  EXPECT_EQ(platform::VideoMode(), 7);
}

TEST_F(ScreenTest, StandardOutputWritesAtTheCursorAndLineEndsWithCrLf) {
  platform::GotoXY(5, 2);
  // The line end takes the cursor from (7, 2) to (1, 3). There "c" is drawn, the carriage return
  // goes back, and "d" replaces it.
  platform::WriteStdOutLine("ab", 2);
  platform::WriteStdOut("c\rd", 3);
  EXPECT_EQ(ScreenRowText(2), "    ab");
  EXPECT_EQ(ScreenRowText(3), "d");
  EXPECT_EQ(platform::WhereX(), 2);
  EXPECT_EQ(platform::WhereY(), 3);
}

TEST_F(ScreenTest, DirectVideoChoiceIsRecorded) {
  platform::SetDirectVideo(false);
  EXPECT_FALSE(platform::host::DirectVideo());
  // The choice changes the recorded flag alone: text reaches the screen with it off as well.
  Write("bios");
  EXPECT_EQ(ScreenRowText(1), "bios");
  platform::host::ScreenReset();
  EXPECT_TRUE(platform::host::DirectVideo());
}

TEST(Cp437, GlyphsOfTheControlRangeBoxDrawingAndSymbols) {
  struct Glyph {
    uint8_t code;
    const char* utf8;
  };
  // Code 0 shows as an ordinary space, while FFh is a no-break space and so remains distinct from
  // it.
  const Glyph glyphs[] = {
      {0x01, "☺"}, {0x02, "☻"}, {0x03, "♥"}, {0x07, "•"}, {0x08, "◘"}, {0x0A, "◙"},      {0x0D, "♪"},
      {0x0F, "☼"}, {0x10, "►"}, {0x13, "‼"}, {0x14, "¶"}, {0x15, "§"}, {0x1B, "←"},      {0x1F, "▼"},
      {'A', "A"},  {'~', "~"},  {0x7F, "⌂"}, {0x80, "Ç"}, {0x9E, "₧"}, {0xA8, "¿"},      {0xB0, "░"},
      {0xB3, "│"}, {0xBF, "┐"}, {0xC0, "└"}, {0xC4, "─"}, {0xC5, "┼"}, {0xCD, "═"},      {0xD9, "┘"},
      {0xDA, "┌"}, {0xDB, "█"}, {0xE1, "ß"}, {0xE3, "π"}, {0xE6, "µ"}, {0xF9, "∙"},      {0xFA, "·"},
      {0xFB, "√"}, {0xFC, "ⁿ"}, {0xFD, "²"}, {0xFE, "■"}, {0x00, " "}, {0xFF, "\u00A0"},
  };
  for (const Glyph& g : glyphs) EXPECT_STREQ(Cp437ToUtf8(g.code), g.utf8) << std::hex << int(g.code);
}

TEST(Cp437, EveryCodeHasItsOwnPrintableGlyph) {
  std::set<std::string> seen;
  // Starts at 1 because code 0 has the same glyph as the space, code 32.
  for (int code = 1; code < 256; ++code) {
    std::string glyph = Cp437ToUtf8(static_cast<uint8_t>(code));
    ASSERT_FALSE(glyph.empty()) << code;
    // A single byte below 20h would be a raw control character, which a terminal would obey
    // instead of drawing.
    EXPECT_FALSE(glyph.size() == 1 && static_cast<unsigned char>(glyph[0]) < 0x20) << code;
    // Distinct glyphs also matter further down: MiniTerminal finds a character's code by searching
    // for its glyph.
    EXPECT_TRUE(seen.insert(glyph).second) << "duplicate glyph for " << code;
  }
}

TEST_F(ScreenTest, RowTextIsUtf8WithoutTrailingBlanks) {
  // The blank before the last glyph must be kept; those after it are cut. A row off the screen
  // gives an empty string.
  const uint8_t box[] = {0xDA, 0xC4, 0xBF, ' ', 1};
  for (uint8_t b : box) platform::PutChar(b);
  EXPECT_EQ(ScreenRowText(1), "┌─┐ ☺");
  EXPECT_EQ(ScreenRowText(2), "");
  EXPECT_EQ(ScreenRowText(26), "");
}

TEST_F(ScreenTest, PlainRendererWritesEachRowAsALine) {
  SessionCapture capture("plain");
  Write("Hello\r\n");
  platform::SetTextAttr(0x1E);
  Write("\x01 bell\x07");
  platform::GotoXY(1, 10);  // cursor moves, colours and erases leave no trace
  platform::ClrEol();
  platform::ClrScr();           // what the screen showed goes out before it is cleared
  // After "back" the cursor is in column 5; two backspaces bring it to 3, and "CK" replaces "ck",
  // giving "baCK".
  Write("back\b\bCK\r\n");      // the row as it shows: the backspaces wrote over "ck"
  Write(std::string(80, '='));  // fills the row: the wrap is a new line
  // The cursor already stands on the next row after 80 characters, so there is no empty line
  // between the two. The unfinished last row gets its newline when the session ends.
  Write("end");
  capture.End();
  EXPECT_EQ(capture.Output(), "Hello\n☺ bell•\nbaCK\n" + std::string(80, '=') + "\nend\n");
}

TEST_F(ScreenTest, PlainRendererShowsTextWrittenBackIntoEarlierRowsInPlace) {
  // As the banner box does: a frame drawn row by row, then its middle row
  // filled in from positions the cursor passed.
  SessionCapture capture("plain");
  Write("+------+\r\n|      |\r\n+------+\r\n");
  // Columns 3 to 5 of the middle row, which turns it into "| mid  |". The row has not been written
  // out yet, so it appears once, already filled in.
  platform::GotoXY(3, 2);
  Write("mid");
  platform::GotoXY(1, 4);
  Write("after\r\n\r\n");  // a blank line the program wrote is kept
  capture.End();
  EXPECT_EQ(capture.Output(), "+------+\n| mid  |\n+------+\nafter\n\n");
}

TEST_F(ScreenTest, PlainRendererKeepsEveryLineThatScrollsOffTheScreen) {
  SessionCapture capture("plain");
  std::string expected;
  for (int line = 1; line <= 40; ++line) {
    Write("line " + std::to_string(line) + "\r\n");
    expected += "line " + std::to_string(line) + "\n";
  }
  platform::GotoXY(1, 24);  // the row that now shows line 40
  Write("LINE");
  capture.End();
  expected.replace(expected.rfind("line 40"), 4, "LINE");
  EXPECT_EQ(capture.Output(), expected);
}

TEST_F(ScreenTest, PlainRendererWritesFinishedRowsBeforeTheProgramWaits) {
  SessionCapture capture("plain");
  Write("first\r\nsecond\r\nthird");
  // Rows above the cursor's go out here, although nothing has scrolled or been cleared.
  platform::host::FlushScreenOutput();
  EXPECT_EQ(capture.Output(), "first\nsecond\n");  // the cursor's row is still open
  platform::GotoXY(1, 2);
  // A line already written to a plain stream cannot be altered, so the changed row follows as a
  // new line, ahead of the still open "third".
  Write("SECOND");  // a row changed after it went out goes out again
  capture.End();
  EXPECT_EQ(capture.Output(), "first\nsecond\nSECOND\nthird\n");
}

TEST_F(ScreenTest, PlainRendererWritesTheScreenBeforeAModeChange) {
  SessionCapture capture("plain");
  Write("eighty\r\n");
  // The mode change blanks the screen, so a row not written before it would be lost.
  platform::SetTextMode(1);
  Write("forty");
  capture.End();
  EXPECT_EQ(capture.Output(), "eighty\nforty\n");
}

TEST_F(ScreenTest, PlainRendererAddsNoNewLineAfterAFinishedLine) {
  SessionCapture capture("plain");
  Write("done\r\n");
  capture.End();
  EXPECT_EQ(capture.Output(), "done\n");
}

TEST_F(ScreenTest, NoneRendererWritesNothing) {
  SessionCapture capture("none");
  Write("quiet\r\n");
  platform::ClrScr();
  capture.End();
  EXPECT_EQ(capture.Output(), "");
  // The screen itself is still kept up to date without a renderer: the clear removed "quiet".
  EXPECT_EQ(ScreenRowText(1), "");
}

TEST_F(ScreenTest, TerminalRendererColoursEachAttribute) {
  struct Case {
    uint8_t attr;
    const char* sgr;
  };
  // The PC and ANSI number their colours differently: blue is 1 on the PC and 4 in ANSI, red the
  // reverse. So 1Eh, bright yellow on blue, gives 93 and 44. Bit 3 selects the 90s and bit 7 adds
  // the blink, 5, as in 8Ch.
  const Case cases[] = {
      {0x07, "\x1b[0;37;40m"}, {0x0F, "\x1b[0;97;40m"},   {0x1E, "\x1b[0;93;44m"},   {0x04, "\x1b[0;31;40m"},
      {0x06, "\x1b[0;33;40m"}, {0x03, "\x1b[0;36;40m"},   {0x08, "\x1b[0;90;40m"},   {0x70, "\x1b[0;30;47m"},
      {0x25, "\x1b[0;35;42m"}, {0x8C, "\x1b[0;91;40;5m"}, {0xF1, "\x1b[0;34;47;5m"}, {0x6B, "\x1b[0;96;43m"},
  };
  for (const Case& c : cases) {
    platform::host::ScreenReset();
    SessionCapture capture("tty");
    platform::SetTextAttr(c.attr);
    Write("X");
    capture.End();
    // The character has to follow the sequence directly, with no other output between them.
    EXPECT_NE(capture.Output().find(std::string(c.sgr) + "X"), std::string::npos)
        << std::hex << int(c.attr) << ": " << capture.Output();
  }
}

TEST_F(ScreenTest, TerminalRendererMovesRelativelyAndClearsWithTheSequences) {
  SessionCapture capture("tty");
  Write("AB");
  platform::GotoXY(6, 1);
  Write("C");
  platform::GotoXY(4, 1);
  Write("D");
  platform::GotoXY(1, 3);  // a row the terminal has no line for yet
  Write("E");
  platform::GotoXY(1, 1);
  Write("F");
  platform::GotoXY(3, 3);
  Write("G");
  platform::ClrScr();
  capture.End();
  std::string out = capture.Output();
  // The cursor is in column 3 after "AB", so column 6 is 3 to the right. After "C" it is in 7, and
  // column 4 is 3 to the left. Row 3 is reached by two line feeds that create the rows, later by
  // moves of 2 up and 2 down.
  const char* expected[] = {"AB\x1b[3CC",      "\x1b[3DD",      "D\r\n\r\nE", "\x1b[2A\rF",
                            "\x1b[2B\x1b[1CG", "\x1b[2J\x1b[H", "\x1b[0m"};
  size_t at = 0;
  for (const char* piece : expected) {
    size_t found = out.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "missing " << piece << " after " << at << " in " << out;
    // The search goes on from the start of the piece found, not its end, because neighbours
    // overlap: the "D" that ends one piece begins the next.
    at = found;
  }
  // The clear sequence is 4 bytes long, so the first home comes straight after it and no absolute
  // positioning was used earlier.
  EXPECT_EQ(out.find("\x1b[H", 0), out.find("\x1b[2J") + 4);
}

// A small terminal for checking what a person would see: 80 columns by 25
// rows, line wrap off, with the sequences the terminal renderer uses.
class MiniTerminal {
 public:
  // Starts like the screen after a reset: blank in 07h with the cursor in the top left corner.
  MiniTerminal() : cells_(25, std::vector<Cell>(80, Cell{' ', 0x07})) {}

  // Needs whole sequences and whole characters, since no state is kept for one cut off at the end
  // of the input.
  void Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        i = Sequence(bytes, i);
      } else if (b == '\r') {
        // Carriage return changes the column alone and line feed the row alone, so a new line
        // needs both.
        column_ = 0;
        ++i;
      } else if (b == '\n') {
        LineFeed();
        ++i;
      } else {
        // The first byte of a UTF-8 character tells its length: E2h masked with F0h is E0h, so a
        // box or shade glyph takes 3 bytes.
        size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
        Put(bytes.substr(i, length));
        i += length;
      }
    }
  }
  // Keeps the trailing blanks, so a row has 80 glyphs and can be compared with ScreenRowFull.
  std::string RowText(int row) const {
    std::string text;
    for (const Cell& cell : cells_[row - 1]) text += Cp437ToUtf8(cell.ch);
    return text;
  }
  uint8_t Attr(int column, int row) const { return cells_[row - 1][column - 1].attr; }
  // Positions are held from 0 but reported from 1, like WhereX and WhereY.
  int Column() const { return column_ + 1; }
  int Row() const { return row_ + 1; }

 private:
  void LineFeed() {
    if (row_ < 24) {
      ++row_;
      return;
    }
    cells_.erase(cells_.begin());
    // The new row takes the current attribute, just as a scroll does on the screen it is compared
    // with.
    cells_.push_back(std::vector<Cell>(80, Cell{' ', attr_}));
  }
  void Put(const std::string& glyph) {
    uint8_t code = ' ';
    // Turns the glyph back into its code by trying them in order. The search starts at 1 since
    // code 0 would claim the space; a glyph that is not found is stored as a blank.
    for (int c = 1; c < 256; ++c)
      if (glyph == Cp437ToUtf8(static_cast<uint8_t>(c))) {
        code = static_cast<uint8_t>(c);
        break;
      }
    cells_[row_][column_] = Cell{code, attr_};
    // With line wrap off the cursor stays in the last column, and a further character overwrites
    // that cell.
    if (column_ < 79) ++column_;
  }
  // Takes the index of the escape byte and returns the index after the final letter, from which
  // Feed goes on.
  size_t Sequence(const std::string& bytes, size_t i) {
    EXPECT_EQ(bytes[i + 1], '[');
    size_t j = i + 2;
    bool privateMode = bytes[j] == '?';
    if (privateMode) ++j;
    // Starts with one 0, so a sequence without numbers still has a first parameter. "0;93;44"
    // becomes 0, 93 and 44.
    std::vector<int> params{0};
    for (; j < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[j])); ++j) {
      if (bytes[j] == ';')
        params.push_back(0);
      else
        params.back() = params.back() * 10 + (bytes[j] - '0');
    }
    char final = bytes[j];
    // A missing count or a 0 means one step for the moves and the erase.
    int n = params[0] ? params[0] : 1;
    // Private modes, such as the line wrap switch, are skipped without effect.
    if (privateMode) return j + 1;
    switch (final) {
      case 'A':
        row_ = std::max(0, row_ - n);
        break;
      case 'B':
        row_ = std::min(24, row_ + n);
        break;
      case 'C':
        column_ = std::min(79, column_ + n);
        break;
      case 'D':
        column_ = std::max(0, column_ - n);
        break;
      case 'H':
        // Home is the one position supported; parameters are not looked at.
        row_ = column_ = 0;
        break;
      case 'J':
        // Clears the whole screen whatever the parameter is and leaves the cursor alone, so a home
        // must follow separately.
        for (auto& row : cells_)
          for (Cell& cell : row) cell = Cell{' ', attr_};
        break;
      case 'X':
        // Erases from the cursor without moving it and stops at the right edge.
        for (int k = 0; k < n && column_ + k < 80; ++k) cells_[row_][column_ + k] = Cell{' ', attr_};
        break;
      case 'm':
        Rendition(params);
        break;
      default:
        // An unknown sequence fails the test instead of being dropped, so a new one used by the
        // renderer has to be added here.
        ADD_FAILURE() << "unexpected sequence final " << final;
    }
    return j + 1;
  }
  // Applies the parameters from left to right. For 0;93;44 the attribute goes from 07h to 0Eh to
  // 1Eh.
  void Rendition(const std::vector<int>& params) {
    // Indexed by ANSI colour, giving the PC colour: 1 and 4 change places, as do 3 and 6.
    static const int pcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int p : params) {
      if (p == 0)
        attr_ = 0x07;
      else if (p == 5)
        attr_ |= 0x80;
      else if (p >= 30 && p <= 37)
        attr_ = static_cast<uint8_t>((attr_ & 0xF0) | pcOfAnsi[p - 30]);
      else if (p >= 90 && p <= 97)
        attr_ = static_cast<uint8_t>((attr_ & 0xF0) | 8 | pcOfAnsi[p - 90]);
      else if (p >= 40 && p <= 47)
        attr_ = static_cast<uint8_t>((attr_ & 0x8F) | pcOfAnsi[p - 40] << 4);
      else
        ADD_FAILURE() << "unexpected rendition " << p;
    }
  }

  // Rows of cells from top to bottom, indexed from 0, always 25 of them with 80 cells each.
  std::vector<std::vector<Cell>> cells_;
  int row_ = 0, column_ = 0;
  uint8_t attr_ = 0x07;
};

// Unlike ScreenRowText this keeps trailing blanks, so that blanks are compared too.
std::string ScreenRowFull(int row) {
  std::string text;
  for (int column = 1; column <= 80; ++column) text += CellText(column, row);
  return text;
}

TEST_F(ScreenTest, TerminalRendererKeepsATerminalShowingTheScreen) {
  SessionCapture capture("tty");
  for (int line = 1; line <= 30; ++line) {  // scrolls the whole screen
    platform::SetTextAttr(static_cast<uint8_t>(line % 2 ? 0x07 : 0x1E));
    Write("line " + std::to_string(line) + "\r\n");
  }
  platform::SetTextAttr(0x4F);
  // Eighty fill the bottom row, the wrap scrolls, and twenty more start the new one.
  Write(std::string(100, '#'));  // wraps
  platform::GotoXY(10, 3);
  Write("over");
  platform::GotoXY(3, 7);
  platform::ClrEol();
  platform::SetWindow(20, 10, 40, 14);
  platform::SetTextAttr(0x2A);
  // The window has 5 rows, so seven lines scroll it three times. MiniTerminal accepts no sequence
  // for scrolling part of the screen, so the renderer has to redraw the cells that moved.
  for (int i = 0; i < 7; ++i) Write("in the window " + std::to_string(i) + "\r\n");  // scrolls the window
  platform::GotoXY(3, 2);
  platform::ClrEol();
  platform::SetWindow(1, 1, 80, 25);
  platform::GotoXY(78, 25);
  // Three glyphs fill columns 78 to 80 and the wrap scrolls. Then "bottom" is written, and three
  // backspaces let "TOM" replace its end, which leaves "botTOM".
  Write(
      "\x03\xC4\xB3"
      "bottom\b\b\bTOM");  // wraps and scrolls on the bottom row
  platform::GotoXY(1, 20);
  platform::ClrEol();
  Write("last");
  // Flushes without ending the session, because the end writes a line break that could shift the
  // picture.
  platform::host::FlushScreenOutput();

  MiniTerminal terminal;
  terminal.Feed(capture.Output());
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(terminal.RowText(row), ScreenRowFull(row)) << "row " << row;
    for (int column = 1; column <= 80; ++column)
      ASSERT_EQ(terminal.Attr(column, row), ScreenCell(column, row).attr) << column << "," << row;
  }
  EXPECT_EQ(terminal.Column(), platform::WhereX());
  EXPECT_EQ(terminal.Row(), platform::WhereY());
}

// A run of characters reaches the terminal as the same characters drawn one
// by one would: short of the terminal's last column, reaching it (where the
// terminal's cursor stays put with line wrap off) and going past it on a
// terminal narrower than the screen; a character drawn after the run shows
// where the terminal's cursor was taken to be.
TEST_F(ScreenTest, TerminalRendererWritesARunAsItsCharactersOneByOne) {
  struct Case {
    int terminalColumns;
    int column, count;
  };
  // On 80 columns the runs end in 79, 79 and 80; on 60 columns in 59, 60 and 74; the last one goes
  // 40 columns past the edge.
  const Case cases[] = {{80, 1, 79},  {80, 70, 10}, {80, 72, 9}, {60, 50, 10},
                        {60, 51, 10}, {60, 55, 20}, {40, 1, 80}};
  auto output = [](const Case& c, bool asARun) {
    std::string chars;
    // Every third byte is B0h, which takes three bytes in UTF-8, so a renderer that counted bytes
    // instead of columns would be found out.
    for (int i = 0; i < c.count; ++i) chars += static_cast<char>(i % 3 == 0 ? 0xB0 : 'a' + i % 26);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(chars.data());
    // The session itself draws nothing, so the file holds only what the renderer made below has
    // written.
    SessionCapture capture("none");
    {
      // The inner block destroys the renderer while standard output still goes to the file.
      std::unique_ptr<platform::host::ScreenRenderer> renderer =
          platform::host::MakeTerminalRenderer(25, c.terminalColumns);
      if (asARun) {
        renderer->CharsDrawn(c.column, 3, bytes, c.count, 0x1E);
      } else {
        for (int i = 0; i < c.count; ++i) renderer->CharDrawn(c.column + i, 3, bytes[i], 0x1E);
      }
      renderer->CharDrawn(c.column + c.count, 3, '!', 0x1E);
      // A move to another row and column, whose sequences depend on where the cursor was believed
      // to be.
      renderer->CharDrawn(2, 4, '?', 0x1E);
      platform::host::ConsoleFlush();
    }
    capture.End();
    return capture.Output();
  };
  for (const Case& c : cases) {
    std::string oneByOne = output(c, false);
    // Makes sure there was output at all, since two empty results would also be equal.
    EXPECT_NE(oneByOne.find("\xE2\x96\x91"), std::string::npos);  // the B0h glyph went out
    EXPECT_EQ(output(c, true), oneByOne)
        << c.terminalColumns << " columns, " << c.count << " from " << c.column;
  }
}

TEST_F(ScreenTest, TerminalRendererEndsOnAFreshLineInTheTerminalsColours) {
  {
    SessionCapture capture("tty");
    Write("prompt> ");
    capture.End();
    std::string out = capture.Output();
    EXPECT_EQ(out.substr(out.size() - 2), "\r\n") << out;
    // The colours are reset and line wrap is switched on again, so the shell gets its terminal
    // back as it expects it.
    EXPECT_NE(out.find("\x1b[0m\x1b[?7h"), std::string::npos);
  }
  {
    // Ending after CR LF: the terminal moves to the blank row the cursor is
    // on, and no blank line follows it.
    platform::host::ScreenReset();
    SessionCapture capture("tty");
    Write("done\r\n");
    capture.End();
    std::string out = capture.Output();
    // The first line break found is also the last two bytes, so there is exactly one.
    EXPECT_EQ(out.find("\r\n"), out.size() - 2) << out;
    EXPECT_LT(out.find("done"), out.find("\x1b[0m"));
  }
}

TEST_F(ScreenTest, ScreenDumpHoldsTextAttributesCursorAndMode) {
  char name[] = "/tmp/gantry-dump-XXXXXX";
  // The call only reserves a unique name; the session writes the dump to that path later.
  close(mkstemp(name));
  {
    // The dump is read after this block, because the destructor ends the session and that is when
    // the file is complete.
    SessionCapture capture("none", name);
    platform::SetTextMode(1);
    platform::SetTextAttr(0x1F);
    const uint8_t text[] = {0xC9, 0xCD, 0xBB, 'o', 'k', 1};
    for (uint8_t b : text) platform::PutChar(b);
    platform::GotoXY(7, 12);
    platform::SetTextAttr(0x4E);
  }
  ScreenDump dump;
  ASSERT_TRUE(ReadScreenDump(name, dump));
  std::remove(name);
  ASSERT_EQ(dump.rows.size(), 25u);
  ASSERT_EQ(dump.attrs.size(), 25u);
  // Six glyphs and 34 blanks make the 40 columns of mode 1: the dump keeps trailing blanks.
  EXPECT_EQ(dump.rows[0], "╔═╗ok☺" + std::string(34, ' '));
  EXPECT_EQ(dump.attrs[0].size(), 40u);
  EXPECT_EQ(dump.attrs[0][0], 0x1F);
  // The seventh cell was never written, so it still has the attribute from the mode change.
  EXPECT_EQ(dump.attrs[0][6], 0x07);
  EXPECT_EQ(RowAsCp437Text(dump, 1).substr(0, 6), "\xC9\xCD\xBBok\x01");
  EXPECT_EQ(RowAsCp437(dump, 1).size(), 40u);
  EXPECT_EQ(dump.cursorX, 7);
  EXPECT_EQ(dump.cursorY, 12);
  // The attribute in force at the end, although no character was drawn with it.
  EXPECT_EQ(dump.attr, 0x4E);
  EXPECT_EQ(dump.mode, 1);
}

TEST_F(ScreenTest, InjectedKeysComeInOrderAndAnEmptyKeyboardAnswersEnter) {
  EXPECT_FALSE(platform::KeyPressed());
  EXPECT_EQ(platform::ReadKey(), 13);  // no terminal: never waits
  // A key without a character takes two reads, 0 and then its scan code, so 0 and 72 are a single
  // key press.
  platform::host::PushKeys({'a', 0, 72, 27});
  EXPECT_TRUE(platform::KeyPressed());
  EXPECT_EQ(platform::ReadKey(), 'a');
  EXPECT_EQ(platform::ReadKey(), 0);
  EXPECT_EQ(platform::ReadKey(), 72);
  EXPECT_TRUE(platform::KeyPressed());
  EXPECT_EQ(platform::ReadKey(), 27);
  EXPECT_FALSE(platform::KeyPressed());
  platform::host::PushKeys({'x'});
  platform::host::ClearKeys();
  EXPECT_FALSE(platform::KeyPressed());
}

TEST(TerminalKeys, SequencesBecomeBiosKeyCodes) {
  struct Case {
    const char* bytes;
    // The bytes ReadKey would hand out: a plain character, or 0 followed by a scan code. Empty
    // when the input is consumed without giving a key.
    std::vector<uint8_t> keys;
  };
  // Modifiers are dropped, so "1;5C" is a plain right arrow. Escape before a digit stays two keys,
  // while before a letter it means Alt. Characters become their code page 437 byte, and one that
  // has none there, such as the euro sign, gives nothing.
  const Case cases[] = {
      {"\x1b[A", {0, 72}},
      {"\x1b[B", {0, 80}},
      {"\x1b[D", {0, 75}},
      {"\x1b[C", {0, 77}},
      {"\x1bOA", {0, 72}},
      {"\x1b[H", {0, 71}},
      {"\x1bOF", {0, 79}},
      {"\x1b[1~", {0, 71}},
      {"\x1b[4~", {0, 79}},
      {"\x1b[5~", {0, 73}},
      {"\x1b[6~", {0, 81}},
      {"\x1b[2~", {0, 82}},
      {"\x1b[3~", {0, 83}},
      {"\x1bOP", {0, 59}},
      {"\x1bOS", {0, 62}},
      {"\x1b[15~", {0, 63}},
      {"\x1b[17~", {0, 64}},
      {"\x1b[21~", {0, 68}},
      {"\x1b[[A", {0, 59}},
      {"\x1b[1;5C", {0, 77}},
      {"\x1b[99~", {}},
      {"\x1b[Z", {}},
      {"ab\r", {'a', 'b', 13}},
      {"\x7f", {8}},
      {"\x1b", {27}},
      {"\0331", {27, '1'}},
      {"\xc3\xa9", {0x82}},
      // Alt with a letter, as xterm sends it: 0 and the letter key's scan code.
      {"\033c", {0, 0x2E}},
      {"\033H", {0, 0x23}},
      {"\033d", {0, 0x20}},
      {"\033x", {0, 0x2D}},
      {"\033q", {0, 0x10}},
      {"\033m", {0, 0x32}},
      {"\xe2\x96\x88", {0xDB}},
      {"\xe2\x82\xac", {}},
      {"\x1b[A\x1b[B", {0, 72, 0, 80}},
  };
  for (const Case& c : cases) {
    std::string bytes = c.bytes;
    std::deque<uint8_t> keys;
    // The true argument says that no more input is coming, so a lone escape byte counts as the
    // Escape key.
    size_t used = platform::host::DecodeTerminalKeys(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                     bytes.size(), true, keys);
    // Unknown sequences must be used up as well, or they would be decoded again on the next call.
    EXPECT_EQ(used, bytes.size()) << bytes;
    EXPECT_EQ(std::vector<uint8_t>(keys.begin(), keys.end()), c.keys) << bytes.substr(1);
  }
}

TEST(TerminalKeys, CutOffSequenceWaitsForTheRest) {
  const char* partial[] = {"\x1b", "\x1b[", "\x1b[2", "\x1bO", "\x1b[[", "\xe2\x96"};
  for (const char* p : partial) {
    // The leading "k" is complete, so it must come out while the rest is held back.
    std::string bytes = std::string("k") + p;
    std::deque<uint8_t> keys;
    size_t used = platform::host::DecodeTerminalKeys(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                     bytes.size(), false, keys);
    // Only "k" counts as used; the caller keeps the remaining bytes and offers them again once
    // more have arrived.
    EXPECT_EQ(used, 1u) << bytes.substr(1);
    EXPECT_EQ(std::vector<uint8_t>(keys.begin(), keys.end()), std::vector<uint8_t>{'k'});
  }
}

}  // namespace
