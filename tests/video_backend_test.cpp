// The shared text-screen logic over the host's virtual adapter: what it takes
// from the adapter when it starts, and the order in which the host's
// renderers hear of each change (what they read of the screen at that
// moment).
#include "platform/common/video_backend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/host_screen.h"
#include "platform/host/screen_renderer.h"
#include "platform/host/text_screen.h"
#include "platform/screen.h"

namespace {

using platform::host::ScreenCell;
using platform::host::ScreenRect;
using platform::host::TextScreen;

// Drives the shared text-screen logic through the platform calls and checks the state and the
// events that come out. One test sets up mode, cursor and a cell's attribute, changes what the
// program alone keeps, and expects StartTextScreen to go by what the adapter holds. The other
// installs a recording renderer, performs one action and compares the whole log in order. Screen
// and renderer are shared by the process, so the fixture resets the screen around each test and
// takes out the renderer at the end.
class VideoBackendTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::host::ScreenReset(); }
  void TearDown() override {
    platform::host::SetScreenRenderer(nullptr);
    platform::host::ScreenReset();
  }
};

TEST_F(VideoBackendTest, StartTakesModeCursorAndTheAttributeUnderTheCursorFromTheAdapter) {
  struct Case {
    uint8_t mode;
    uint8_t columns;
    uint8_t column, row;  // absolute
  };
  const Case cases[] = {{3, 80, 10, 12}, {1, 40, 40, 25}, {7, 80, 1, 1}};
  for (const Case& c : cases) {
    platform::SetTextMode(c.mode);
    // GotoXY counts from the window's corner; SetTextMode has just made the window the whole
    // screen, so these numbers are absolute.
    platform::GotoXY(c.column, c.row);
    platform::SetTextAttr(0x1E);
    // ClrEol colours from the cursor on without moving it; a printed character would step on, and
    // at 40,25 it would scroll.
    platform::ClrEol();  // the cell under the cursor now holds 1Eh
    // What the program had set up that the adapter does not hold: an
    // attribute, a window (a one-cell window leaves the cursor on the cell),
    // the BIOS path.
    platform::SetTextAttr(0x70);
    platform::SetWindow(c.column, c.row, c.column, c.row);
    platform::SetDirectVideo(false);

    platform::StartTextScreen();

    EXPECT_EQ(platform::VideoMode(), c.mode);
    EXPECT_EQ(platform::ScreenWidth(), c.columns);
    EXPECT_EQ(platform::WindowWidth(), c.columns) << "the window is the whole screen again";
    EXPECT_EQ(platform::WhereX(), c.column);
    EXPECT_EQ(platform::WhereY(), c.row);
    EXPECT_EQ(platform::TextAttr(), 0x1E) << int(c.mode);
    EXPECT_TRUE(platform::host::DirectVideo());
    EXPECT_EQ(ScreenCell(c.column, c.row).attr, 0x1E) << "starting changes no cell";
  }
}

// Writes down each event with what the screen shows at that moment.
class RecordingRenderer : public platform::host::ScreenRenderer {
 public:
  std::vector<std::string> events;

  void CharDrawn(int column, int row, uint8_t ch, uint8_t attr) override {
    Note("drawn " + std::string(1, static_cast<char>(ch)) + " at " + Position(column, row) + " in " +
         Hex(attr));
  }
  void CharsDrawn(int column, int row, const uint8_t* chars, int count, uint8_t attr) override {
    Note("drawn " + std::string(reinterpret_cast<const char*>(chars), static_cast<size_t>(count)) + " from " +
         Position(column, row) + " in " + Hex(attr));
  }
  void LineFed() override { Note("line feed"); }
  void Wrapped() override { Note("wrap"); }
  void WindowScrolled(const ScreenRect& window, uint8_t fill) override {
    Note("scrolled " + Rect(window) + " fill " + Hex(fill));
  }
  void AreaCleared(const ScreenRect& area, uint8_t attr) override {
    Note("cleared " + Rect(area) + " in " + Hex(attr));
  }
  void ModeChanged() override {
    const platform::host::TextScreenState& s = TextScreen();
    Note("mode " + std::to_string(s.mode) + " " + std::to_string(s.columns) + " columns, window " +
         Rect(s.window) + ", attr " + Hex(s.attr));
  }

 private:
  static std::string Position(int column, int row) {
    return std::to_string(column) + "," + std::to_string(row);
  }
  static std::string Rect(const ScreenRect& r) {
    return Position(r.left, r.top) + "-" + Position(r.right, r.bottom);
  }
  static std::string Hex(uint8_t value) {
    const char* digits = "0123456789ABCDEF";
    return std::string{digits[value >> 4], digits[value & 15]};
  }
  // Reads the cursor inside the callback, so the log shows whether an event came before or after
  // the cursor moved: x is drawn with the cursor on 30,10, and the wrap after it already shows
  // 11,10.
  void Note(const std::string& what) {
    const platform::host::TextScreenState& s = TextScreen();
    events.push_back(what + " / cursor " + Position(s.cursorColumn, s.cursorRow));
  }
};

TEST_F(VideoBackendTest, RenderersHearOfEachChangeWithTheScreenAsItThenStands) {
  struct Case {
    const char* what;
    void (*act)();
    std::vector<std::string> events;
  };
  // Every case runs in the window 11,6-30,10 in attribute 1Fh.
  const Case cases[] = {
      {"a character in the window's last cell",
       [] {
         // Window column 20 and row 5 are 11 + 19 = 30 and 6 + 4 = 10 on the screen, the last
         // cell, so the wrap has no row below and scrolls.
         platform::GotoXY(20, 5);
         platform::PutChar('x');
       },
       {"drawn x at 30,10 in 1F / cursor 30,10", "wrap / cursor 11,10",
        "scrolled 11,6-30,10 fill 1F / cursor 11,10"}},
      {"a character in the last column of an upper row",
       [] {
         platform::GotoXY(20, 2);
         platform::PutChar('y');
       },
       {"drawn y at 30,7 in 1F / cursor 30,7", "wrap / cursor 11,7"}},
      {"a run of characters across the window's last column",
       [] {
         // Column 17 is 27 on the screen: p, q and r fill 27 to 29 in one event, s in the last
         // column is drawn alone and wraps, and t opens the next row.
         platform::GotoXY(17, 2);
         platform::PutChars("pqrst", 5);
       },
       {"drawn pqr from 27,7 in 1F / cursor 27,7", "drawn s at 30,7 in 1F / cursor 30,7",
        "wrap / cursor 11,7", "drawn t at 11,8 in 1F / cursor 11,8"}},
      {"a line feed above the bottom row",
       [] {
         // A line feed keeps its column: from 13,7 the z lands on 13,8. Its event comes while the
         // cursor is still on the old row.
         platform::GotoXY(3, 2);
         platform::PutChar(10);
         platform::PutChar('z');
       },
       {"line feed / cursor 13,7", "drawn z at 13,8 in 1F / cursor 13,8"}},
      {"a line feed on the bottom row",
       [] {
         platform::GotoXY(4, 5);
         platform::PutChar(10);
       },
       {"line feed / cursor 14,10", "scrolled 11,6-30,10 fill 1F / cursor 14,10"}},
      {"clear screen", [] { platform::ClrScr(); }, {"cleared 11,6-30,10 in 1F / cursor 11,6"}},
      {"clear to end of line",
       [] {
         // Clearing stops at the window's edge, column 30, not at the screen's.
         platform::GotoXY(5, 3);
         platform::ClrEol();
       },
       {"cleared 15,8-30,8 in 1F / cursor 15,8"}},
      {"a mode switch",
       [] { platform::SetTextMode(1); },
       {"mode 1 40 columns, window 1,1-40,25, attr 07 / cursor 1,1"}},
  };
  for (const Case& c : cases) {
    platform::host::ScreenReset();
    platform::SetWindow(11, 6, 30, 10);
    platform::SetTextAttr(0x1F);
    RecordingRenderer recorder;
    // Installed after the setup, so that the log holds only the action's events.
    platform::host::SetScreenRenderer(&recorder);
    c.act();
    // The recorder dies at the end of this turn of the loop, so its pointer must be taken out
    // first.
    platform::host::SetScreenRenderer(nullptr);
    EXPECT_EQ(recorder.events, c.events) << c.what;
  }
}

}  // namespace
