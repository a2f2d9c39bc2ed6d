// Read access to the virtual PC text screen for the host's renderers and
// screen dumps. The screen itself is changed only through platform/screen.h,
// whose logic (platform/common) drives this virtual adapter as its back end.
#pragma once
#include <cstdint>

#include "platform/host/host_screen.h"
#include "platform/host/screen_renderer.h"
#include "platform/screen.h"

namespace platform {
namespace host {

constexpr int kMaxScreenColumns = 80;

struct TextScreenState {
  uint8_t mode;
  int columns;  // 40 or 80
  int rows;     // always kScreenRows
  // Each row's cells, [row - 1][column - 1]. The rows are pointers into the
  // adapter's memory, so that scrolling whole rows only moves pointers.
  Cell* cells[kScreenRows];
  ScreenRect window;
  int cursorColumn, cursorRow;  // absolute, 1-based
  uint8_t attr;
  bool directVideo;
};

// The adapter's cells, cursor and mode, with the screen logic's window,
// attribute and direct-video choice as they stand now.
const TextScreenState& TextScreen();

}  // namespace host
}  // namespace platform
