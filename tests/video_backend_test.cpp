// The shared text-screen logic over the host's virtual adapter: what it takes
// from the adapter when it starts, and the order in which the host's
// renderers hear of each change (what they read of the screen at that
// moment).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/common/video_backend.h"
#include "platform/host/host_screen.h"
#include "platform/host/screen_renderer.h"
#include "platform/host/text_screen.h"
#include "platform/screen.h"

namespace {

using platform::host::ScreenCell;
using platform::host::ScreenRect;
using platform::host::TextScreen;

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
    platform::GotoXY(c.column, c.row);
    platform::SetTextAttr(0x1E);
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

}  // namespace
