// The local console's ANSI interpreter, driven through LocalWrite and
// LocalPutChar and read back from the emulated text screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "kit/console/local_console.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_screen.h"
#include "platform/screen.h"

namespace {

using platform::host::ScreenCell;
using platform::host::ScreenRowText;

// Texts of any length, cut into LocalWrite's 255-character pieces.
void Write(const std::string& text) {
  for (size_t at = 0; at < text.size(); at += 255) {
    std::string piece = text.substr(at, 255);
    LocalWrite(TextView{piece.data(), static_cast<uint8_t>(piece.size())});
  }
}

struct Position {
  int column, row;
  bool operator==(const Position& other) const { return column == other.column && row == other.row; }
};
std::ostream& operator<<(std::ostream& out, const Position& p) {
  return out << '(' << p.column << ',' << p.row << ')';
}
Position Cursor() { return Position{platform::WhereX(), platform::WhereY()}; }

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::host::SetFixedClock(1997, 1, 5, 12, 0, 0, 0);
    platform::host::ScreenReset();
    ResetInterpreter();
  }
  void TearDown() override { ConsoleReset(); }

  // The console as at program start (settings, attribute flags, saved
  // cursor, parser), attribute 07h, no tones.
  static void ResetInterpreter() {
    ConsoleReset();
    platform::SetTextAttr(0x07);
    platform::host::ClearToneLog();
  }
};

TEST_F(ConsoleTest, ColourAndAttributeSequences) {
  struct Case {
    uint8_t start;
    const char* sequence;
    uint8_t expected;
  } cases[] = {
      {0x07, "\x1b[m", 0x0F},  // an empty parameter counts as 1: bold
      {0x1E, "\x1b[0m", 0x07},
      {0x07, "\x1b[1m\x1b[5m\x1b[0m\x1b[31m", 0x04},  // 0 also drops bold and blink
      {0x07, "\x1b[1;33;44m", 0x1E},
      {0x07, "\x1b[7m", 0x70},
      {0x07, "\x1b[7m\x1b[27m", 0x07},
      {0x07, "\x1b[7;31m", 0x40},  // colours land on the unreversed attribute
      {0x07, "\x1b[7m\x1b[0m", 0x07},
      {0x07, "\x1b[1m\x1b[32m", 0x0A},  // bold stays on for later colours
      {0x07, "\x1b[4m", 0x0F},
      {0x07, "\x1b[5m", 0x87},
      {0x07, "\x1b[6;34m", 0x81},
      {0x07, "\x1b[8m", 0x00},
      {0x07, "\x1b[1;8m", 0x08},
      {0x07, "\x1b[0;1m", 0x0F},
      {0x4F, "\x1b[30m", 0x40},  // the whole foreground nibble is replaced, intensity too
      {0x07, "\x1b[37;40m", 0x07},
      {0x07, "\x1b[35;46m", 0x35},
      {0x07, "\x1b[1;7m", 0xF8},
      {0x07, "\x1b[99;38;48m", 0x07},         // values without a meaning change nothing
      {0x07, "\x1b[44m\x1b[0000031m", 0x07},  // digits past the fifth are dropped: 00000 is a reset
      {0x07, "\x1b[65567m", 0x04},            // only the low 16 bits of the number count: 31
  };
  for (const Case& c : cases) {
    ResetInterpreter();
    platform::SetTextAttr(c.start);
    Write(c.sequence);
    EXPECT_EQ(platform::TextAttr(), c.expected)
        << std::hex << "from " << int(c.start) << " by " << (c.sequence + 1);
  }
}

TEST_F(ConsoleTest, ReverseNoBlinkClearsTheBlinkBitOfTheReversedAttribute) {
  ConsoleSettings.ReverseNoBlink = true;
  Write("\x1b[1;7m");
  EXPECT_EQ(platform::TextAttr(), 0x78);
  Write("\x1b[5m");  // blink asked for explicitly still shows
  EXPECT_EQ(platform::TextAttr(), 0xF8);
}

TEST_F(ConsoleTest, ReverseNoBlinkLeavesAnUnreversedAttributeAlone) {
  ConsoleSettings.ReverseNoBlink = true;
  platform::SetTextAttr(0x87);  // blinking, set by other means than a sequence
  Write("\x1b[31m");
  EXPECT_EQ(platform::TextAttr(), 0x84);
}

TEST_F(ConsoleTest, TextIsWrittenInTheSelectedAttribute) {
  Write("\x1b[1;33;44mAB\x1b[0mC");
  EXPECT_EQ(ScreenRowText(1), "ABC");
  EXPECT_EQ(ScreenCell(1, 1).attr, 0x1E);
  EXPECT_EQ(ScreenCell(2, 1).attr, 0x1E);
  EXPECT_EQ(ScreenCell(3, 1).attr, 0x07);
}

TEST_F(ConsoleTest, SequencesMaySpanSeveralTexts) {
  Write("\x1b");
  Write("[1;3");
  Write("1mA");
  EXPECT_EQ(ScreenRowText(1), "A");
  EXPECT_EQ(ScreenCell(1, 1).attr, 0x0C);
  LocalPutChar(27);
  LocalPutChar('[');
  LocalPutChar('2');
  LocalPutChar('C');
  EXPECT_EQ(Cursor(), (Position{4, 1}));
}

// A text shows as its bytes given one by one would show it, wherever in it a
// byte the reader acts on falls (the plain text around it goes to the screen
// in runs, looked at four bytes a step): escape, line feed, form feed and
// bell at every place of a word, among letters, high bytes and control
// characters shown as glyphs.
TEST_F(ConsoleTest, ATextShowsAsItsBytesOneByOne) {
  const std::string kActedOn[] = {"\x1b[1;36m", "\n", "\f", "\a", "\x1b[2C"};
  const std::string kAround = "ab\xB0\xDB\x1c\x1b\x01\rcdefgh\x0e\x1fijklmnop";
  auto screen = [] {
    std::string cells;
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column) {
        cells += static_cast<char>(ScreenCell(column, row).ch);
        cells += static_cast<char>(ScreenCell(column, row).attr);
      }
    return cells + static_cast<char>(platform::WhereX()) + static_cast<char>(platform::WhereY()) +
           static_cast<char>(platform::TextAttr());
  };
  for (const std::string& actedOn : kActedOn) {
    for (size_t at = 0; at <= 9; ++at) {
      std::string text = kAround.substr(0, at) + actedOn + kAround.substr(at) + actedOn + "xyz";
      platform::host::ScreenReset();
      ResetInterpreter();
      Write(text);
      std::string whole = screen();
      platform::host::ScreenReset();
      ResetInterpreter();
      for (char ch : text) LocalPutChar(static_cast<uint8_t>(ch));
      EXPECT_EQ(whole, screen()) << "at " << at << " of a text with " << static_cast<int>(actedOn[0]);
    }
  }
}

// Every move and position stops at the window's edges: below 1 it is 1, past
// the last column or row it is that column or row, and no value wraps round
// to land somewhere inside.
TEST_F(ConsoleTest, CursorMovesAndClamping) {
  struct Case {
    Position start;
    const char* sequence;
    Position expected;
  } cases[] = {
      {{1, 1}, "\x1b[10;5H", {5, 10}},
      {{7, 7}, "\x1b[H", {1, 1}},
      {{7, 7}, "\x1b[0;0H", {1, 1}},
      {{7, 7}, "\x1b[3;4f", {4, 3}},
      {{7, 7}, "\x1b[12H", {1, 12}},
      {{7, 7}, "\x1b[;20H", {20, 1}},       // an empty first parameter is 1
      {{7, 7}, "\x1b[30;90H", {80, 25}},    // past both edges: the bottom right corner
      {{7, 7}, "\x1b[3;257H", {80, 3}},     // not column 1, as 257 taken as a byte would be
      {{7, 7}, "\x1b[2;3;4;5;6H", {3, 2}},  // five parameters are allowed
      {{10, 3}, "\x1b[5A", {10, 1}},
      {{10, 3}, "\x1b[A", {10, 2}},
      {{10, 3}, "\x1b[0A", {10, 2}},  // a move by 0 moves by 1
      {{10, 3}, "\x1b[4B", {10, 7}},
      {{10, 24}, "\x1b[5B", {10, 25}},
      {{1, 1}, "\x1b[279B", {1, 25}},  // not row 24, as 280 taken as a byte would be
      {{10, 3}, "\x1b[2C", {12, 3}},
      {{10, 3}, "\x1b[0C", {11, 3}},
      {{10, 3}, "\x1b[99C", {80, 3}},
      {{10, 3}, "\x1b[250C", {80, 3}},    // not column 4, as 260 taken as a byte would be
      {{10, 3}, "\x1b[32767C", {80, 3}},  // the sum passes the 16-bit range
      {{10, 3}, "\x1b[32767D", {1, 3}},
      {{10, 3}, "\x1b[3D", {7, 3}},
      {{10, 3}, "\x1b[20D", {1, 3}},
      {{10, 3}, "\x1b[?7h", {10, 3}},  // markers ignored, mode change ignored
  };
  for (const Case& c : cases) {
    ResetInterpreter();
    platform::GotoXY(c.start.column, c.start.row);
    Write(c.sequence);
    EXPECT_EQ(Cursor(), c.expected) << "from " << c.start << " by " << (c.sequence + 1);
  }
  EXPECT_EQ(ScreenRowText(1), "");  // none of them showed anything
  EXPECT_EQ(ScreenRowText(3), "");
}

// In a window smaller than the screen the window's own edges hold the cursor.
TEST_F(ConsoleTest, MovesStopAtTheEdgesOfASmallerWindow) {
  struct Case {
    const char* sequence;
    Position expected;  // window-relative
  } cases[] = {
      {"\x1b[250C", {30, 4}},
      {"\x1b[250B", {5, 10}},
      {"\x1b[99;99H", {30, 10}},
      {"\x1b[9D", {1, 4}},
  };
  for (const Case& c : cases) {
    ResetInterpreter();
    platform::SetWindow(11, 6, 40, 15);  // 30 columns, 10 rows
    platform::GotoXY(5, 4);
    Write(c.sequence);
    EXPECT_EQ(Cursor(), c.expected) << (c.sequence + 1);
  }
  platform::SetWindow(1, 1, 80, 25);
}

TEST_F(ConsoleTest, SaveAndRestoreCursor) {
  Write("\x1b[5;10H\x1b[s");
  Write("hello\r\n\x1b[20;1Hmore");
  Write("\x1b[u");
  EXPECT_EQ(Cursor(), (Position{10, 5}));
  Write("X");
  EXPECT_EQ(ScreenRowText(5), "         Xello");  // back where hello began
}

TEST_F(ConsoleTest, ClampedGotoXYHoldsValuesInsideTheWindow) {
  struct Case {
    int16_t column, row;
    Position expected;
  } cases[] = {
      {-3, 4, {1, 4}},  {6, -32768, {6, 1}},
      {81, 2, {80, 2}}, {262, 2, {80, 2}},  // 262 taken as a byte would be column 6
      {5, 26, {5, 25}}, {32767, 32767, {80, 25}},
  };
  for (const Case& c : cases) {
    platform::GotoXY(9, 9);
    ClampedGotoXY(c.column, c.row);
    EXPECT_EQ(Cursor(), c.expected) << c.column << "," << c.row;
  }
}

// Erasing: the screen is filled with x in attribute 07h, the cursor put at
// column 5 of row 3 with attribute 17h current, and the sequence run.
class EraseTest : public ConsoleTest {
 protected:
  void FillScreen() {
    platform::SetTextAttr(0x07);
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column) {
        if (column == 80 && row == 25) continue;  // writing there would scroll
        platform::GotoXY(column, row);
        platform::PutChar('x');
      }
    platform::GotoXY(5, 3);
    platform::SetTextAttr(0x17);
  }
  // Every cell is erased (blank, 17h) exactly where `erased` says so.
  void ExpectErased(const std::function<bool(int, int)>& erased, const char* what) {
    int wrong = 0;
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column) {
        if (column == 80 && row == 25) continue;
        platform::host::Cell cell = ScreenCell(column, row);
        bool blank = cell.ch == ' ' && cell.attr == 0x17;
        bool untouched = cell.ch == 'x' && cell.attr == 0x07;
        if (erased(column, row) ? !blank : !untouched) {
          if (++wrong <= 3) ADD_FAILURE() << what << ": cell " << column << ',' << row;
        }
      }
  }
};

TEST_F(EraseTest, EraseVariants) {
  auto all = [](int, int) { return true; };
  auto none = [](int, int) { return false; };
  auto toEnd = [](int c, int r) { return r > 3 || (r == 3 && c >= 5); };
  auto fromStart = [](int c, int r) { return r < 3 || (r == 3 && c <= 5); };
  auto lineToEnd = [](int c, int r) { return r == 3 && c >= 5; };
  auto lineFromStart = [](int c, int r) { return r == 3 && c <= 5; };
  auto line = [](int, int r) { return r == 3; };
  struct Case {
    const char* sequence;
    bool eraseDefaultZero;
    std::function<bool(int, int)> erased;
    Position cursor;
  } cases[] = {
      {"\x1b[2J", false, all, {1, 1}},       {"\x1b[J", false, all, {1, 1}},
      {"\x1b[0J", false, toEnd, {5, 3}},     {"\x1b[1J", false, fromStart, {5, 3}},
      {"\x1b[3J", false, none, {5, 3}},      {"\x1b[J", true, toEnd, {5, 3}},
      {"\x1b[0K", false, lineToEnd, {5, 3}}, {"\x1b[1K", false, lineFromStart, {5, 3}},
      {"\x1b[2K", false, line, {5, 3}},      {"\x1b[K", false, line, {5, 3}},
      {"\x1b[K", true, lineToEnd, {5, 3}},   {"\x1b[9K", false, none, {5, 3}},
  };
  for (const Case& c : cases) {
    ResetInterpreter();
    ConsoleSettings.EraseDefaultZero = c.eraseDefaultZero;
    FillScreen();
    Write(c.sequence);
    std::string what = std::string(c.sequence + 1) + (c.eraseDefaultZero ? " (default 0)" : "");
    ExpectErased(c.erased, what.c_str());
    EXPECT_EQ(Cursor(), c.cursor) << what;
  }
}

TEST_F(EraseTest, EraseRegionAcrossRowsPutsTheCursorBack) {
  FillScreen();
  EraseRegion(70, 2, 10, 4);
  ExpectErased([](int c, int r) { return (r == 2 && c >= 70) || r == 3 || (r == 4 && c <= 10); },
               "70,2 to 10,4");
  EXPECT_EQ(Cursor(), (Position{5, 3}));
}

TEST_F(EraseTest, EraseToEndOfScreenStopsAtScreenRows) {
  ConsoleSettings.ScreenRows = 10;
  FillScreen();
  Write("\x1b[0J");
  ExpectErased([](int c, int r) { return (r == 3 && c >= 5) || (r > 3 && r <= 10); }, "0J with 10 rows");
  EXPECT_EQ(Cursor(), (Position{5, 3}));
}

TEST_F(ConsoleTest, ModeSequencesSwitchTextModeOnlyWhenAllowed) {
  Write("\x1b[1h");
  EXPECT_EQ(platform::VideoMode(), 3);
  EXPECT_EQ(ConsoleSettings.ScreenColumns, 80);

  ConsoleSettings.IgnoreModeChange = false;
  Write("\x1b[=1h");
  EXPECT_EQ(platform::VideoMode(), 1);
  EXPECT_EQ(ConsoleSettings.ScreenColumns, 40);
  Write("\x1b[2l");
  EXPECT_EQ(platform::VideoMode(), 2);
  EXPECT_EQ(ConsoleSettings.ScreenColumns, 80);
  Write("\x1b[7h");
  EXPECT_EQ(platform::VideoMode(), 2);
  Write("\x1b[3h");
  EXPECT_EQ(platform::VideoMode(), 3);
}

TEST_F(ConsoleTest, BrokenOrUnknownSequencesShowAsText) {
  struct Case {
    const char* input;
    const char* shown;
  } cases[] = {
      {"\x1b[6n", "[6n"},
      {"\x1bx", "x"},
      {"a\x1b"
       "bc",
       "abc"},
      {"\x1b[1;2;3;4;5;6m", "[1;2;3;4;56m"},  // the fifth ";" ends it, and is not kept
      {"\x1b[1;;2m", "[1;;2m"},
      {"\x1b[;;m", "[;;m"},
      {"\x1b[12345;789z", "[12345;789"},  // only ten bytes are held
      {"\x1b[=5x", "[=5x"},
  };
  for (const Case& c : cases) {
    platform::host::ScreenReset();
    ResetInterpreter();
    Write(c.input);
    EXPECT_EQ(ScreenRowText(1), c.shown) << (c.input + 1);
  }
}

TEST_F(ConsoleTest, UnknownSequenceKeepsFormFeedAndBellMeaning) {
  Write("abc\x1b[\x07");
  EXPECT_EQ(ScreenRowText(1), "abc[");
  ASSERT_EQ(platform::host::ToneLog().size(), 2u);
  Write("\x1b[\x0c");
  EXPECT_EQ(ScreenRowText(1), "");
  EXPECT_EQ(Cursor(), (Position{1, 1}));
}

TEST_F(ConsoleTest, LineFeedOnBottomRowScrollsInBlackBackground) {
  Write("\x1b[44m\x1b[25;1Hblue\n");
  EXPECT_EQ(ScreenRowText(24), "blue");
  EXPECT_EQ(ScreenCell(1, 24).attr, 0x17);
  for (int column = 1; column <= 80; ++column) EXPECT_EQ(ScreenCell(column, 25).attr, 0x07) << column;
  EXPECT_EQ(platform::TextAttr(), 0x17);  // the current colour is kept
  Write("\rnext");
  EXPECT_EQ(ScreenCell(1, 25).attr, 0x17);
}

TEST_F(ConsoleTest, FormFeedClearsTheScreen) {
  Write("\x1b[44mtext\r\n\x1b[10;10Hmore\x0c");
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(ScreenRowText(row), "") << row;
  EXPECT_EQ(ScreenCell(40, 12).attr, 0x17);
  EXPECT_EQ(Cursor(), (Position{1, 1}));
}

TEST_F(ConsoleTest, BellGivesTheTwoToneBeep) {
  Write(
      "a\x07"
      "b");
  EXPECT_EQ(ScreenRowText(1), "ab");
  const auto& tones = platform::host::ToneLog();
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0].hertz, 400);
  EXPECT_EQ(tones[0].durationMs, 150u);
  EXPECT_EQ(tones[1].hertz, 300);
  EXPECT_EQ(tones[1].durationMs, 100u);
  EXPECT_EQ(tones[1].startMs, tones[0].startMs + 150);
}

TEST_F(ConsoleTest, EdgeHoldKeepsTheCursorInTheLastColumn) {
  platform::GotoXY(80, 5);
  Write("x");
  EXPECT_EQ(Cursor(), (Position{1, 6}));  // off: the screen library wraps

  ConsoleSettings.EdgeHold = true;
  platform::GotoXY(80, 5);
  Write("y");
  EXPECT_EQ(Cursor(), (Position{80, 5}));
  Write("\r");
  EXPECT_EQ(Cursor(), (Position{1, 5}));
  EXPECT_EQ(ScreenCell(80, 5).ch, 'y');
}

TEST_F(ConsoleTest, EdgeHoldGoesByTheWindowsLastColumn) {
  ConsoleSettings.EdgeHold = true;
  platform::SetWindow(10, 5, 20, 8);
  platform::GotoXY(11, 2);
  Write("y");
  EXPECT_EQ(Cursor(), (Position{11, 2}));
  EXPECT_EQ(ScreenCell(20, 6).ch, 'y');
  platform::GotoXY(10, 2);
  Write("z");  // not the last column: no hold
  EXPECT_EQ(Cursor(), (Position{11, 2}));
  Write("w");
  EXPECT_EQ(Cursor(), (Position{11, 2}));
  EXPECT_EQ(ScreenCell(20, 6).ch, 'w');
}

TEST_F(ConsoleTest, ConsoleInitResetsAHalfReadSequence) {
  Write("\x1b[1;");
  ConsoleInit();
  Write("m");
  EXPECT_EQ(ScreenRowText(1), "m");
  EXPECT_EQ(ScreenCell(1, 1).attr, 0x07);
}

// What a run leaves behind (changed settings, attribute requests, a saved
// cursor, half a sequence) is gone after ConsoleReset: the next run starts
// as a fresh program does.
TEST_F(ConsoleTest, ConsoleResetPutsBackTheStartOfAProgram) {
  ConsoleSettings = ConsoleSettingsRecord{false, true, true, true, 40, 10};
  Write("\x1b[5;5H\x1b[s\x1b[7;5;1m\x1b[3;");
  ConsoleReset();
  EXPECT_TRUE(ConsoleSettings.IgnoreModeChange);
  EXPECT_FALSE(ConsoleSettings.EraseDefaultZero);
  EXPECT_FALSE(ConsoleSettings.ReverseNoBlink);
  EXPECT_FALSE(ConsoleSettings.EdgeHold);
  EXPECT_EQ(ConsoleSettings.ScreenColumns, 80);
  EXPECT_EQ(ConsoleSettings.ScreenRows, 25);
  platform::GotoXY(30, 12);
  Write("\x1b[u");
  EXPECT_EQ(Cursor(), (Position{1, 1}));
  platform::SetTextAttr(0x07);
  Write("\x1b[31m");
  EXPECT_EQ(platform::TextAttr(), 0x04);  // no reverse, bold or blink left
}

TEST(AnsiDriverPresent, AsksTheMultiplexInterrupt) {
  platform::host::ResetMachine();
  platform::host::SetAnsiDriverInstalled(true);
  EXPECT_TRUE(AnsiDriverPresent());
  platform::host::SetAnsiDriverInstalled(false);
  EXPECT_FALSE(AnsiDriverPresent());
  platform::host::ResetMachine();
}

// The initial state is seen only by a fresh process: the check runs in a
// child that starts the test executable anew.
void CheckFreshConsole() {
  bool ok = true;
  auto expect = [&ok](bool condition, const char* what) {
    if (!condition) {
      std::fprintf(stderr, "fresh console: %s\n", what);
      ok = false;
    }
  };
  expect(ConsoleSettings.IgnoreModeChange, "IgnoreModeChange");
  expect(!ConsoleSettings.EraseDefaultZero, "EraseDefaultZero");
  expect(!ConsoleSettings.ReverseNoBlink, "ReverseNoBlink");
  expect(!ConsoleSettings.EdgeHold, "EdgeHold");
  expect(ConsoleSettings.ScreenColumns == 80, "ScreenColumns");
  expect(ConsoleSettings.ScreenRows == 25, "ScreenRows");
  platform::host::ScreenReset();
  ConsoleInit();
  platform::GotoXY(30, 12);
  Write("\x1b[u");
  expect(platform::WhereX() == 1 && platform::WhereY() == 1, "ESC[u before any ESC[s goes to 1,1");
  Write("\x1b[31m");
  expect(platform::TextAttr() == 0x04, "no reverse, bold or blink at start");
  std::fflush(stderr);
  std::_Exit(ok ? 0 : 1);
}

TEST(ConsoleFreshStart, InitialSettingsAndSavedCursor) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CheckFreshConsole(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
