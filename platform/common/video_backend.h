// The video back end under the text-screen logic. The logic (window, cursor,
// wrap, scroll, clear, attributes, mode switches; platform/screen.h) is the
// same on every platform and lives once in platform/common; a back end only
// stores character cells, places the hardware cursor and sets modes.
//
// A platform provides its back ends as constant tables filled whole (so the
// compiler counts the entries) and returns them from VideoBackendFor. On DOS
// there are two: direct video memory (B800h colour, B000h monochrome) and the
// BIOS video services (INT 10h) for the -D switch; the host has one, its
// virtual screen, for both choices.
//
// Coordinates are absolute screen positions counted from 1, column then row.
// The logic only passes positions that lie on the current mode's screen
// (40 or 80 columns, 25 rows), and rectangles with left <= right and
// top <= bottom.
#pragma once
#include "platform/types.h"

namespace platform {

struct VideoRect {
  uint8_t left, top, right, bottom;  // inclusive
};

// Why the cursor leaves its row downwards (VideoBackend::lineBreak).
enum class VideoLineBreak : uint8_t {
  kLineFeed,  // a line feed character
  kWrap,      // a character filled the window's last column
};

struct VideoBackend {
  // The adapter as the program finds it, read when the screen logic starts
  // (StartTextScreen): the current BIOS video mode, the cursor position, and
  // the attribute of the cell at a position (the logic's starting text
  // attribute is the one under the cursor). The logic reads them only from
  // the direct back end (VideoBackendFor(true)); another one leaves them
  // null.
  uint8_t (*currentMode)();
  void (*readCursor)(uint8_t* column, uint8_t* row);
  uint8_t (*cellAttr)(uint8_t column, uint8_t row);

  // A BIOS mode set to text mode 0, 1, 2, 3 or 7 (the logic passes no other):
  // every cell of the adapter's memory becomes a blank in attribute 07h and
  // the cursor goes to 1,1.
  void (*setMode)(uint8_t mode);

  // Stores one cell: the code-page-437 character and its attribute. Moves no
  // cursor (the logic places it afterwards with moveCursor).
  void (*writeCell)(uint8_t column, uint8_t row, uint8_t ch, uint8_t attr);

  // Blanks every cell of `area` in `attr` (clear screen, clear to end of line).
  void (*fillArea)(const VideoRect& area, uint8_t attr);

  // Moves the rows of `area` up by one (its top row is lost) and blanks its
  // bottom row in `fill`; cells outside `area` are untouched. INT 10h AH=06h
  // AL=1 does exactly this.
  void (*scrollUp)(const VideoRect& area, uint8_t fill);

  // Places the hardware cursor. The logic calls it after every change of the
  // cursor position, so the back end always knows where the cursor stands.
  void (*moveCursor)(uint8_t column, uint8_t row);

  // Told just before the cursor goes down a row by a line feed or a wrap;
  // the cursor is still on the old row (after a wrap already in the window's
  // left column). When that row is the window's bottom row, scrollUp follows,
  // otherwise moveCursor to the row below. Only the host's renderers need
  // this; a back end without use for it leaves it null.
  void (*lineBreak)(VideoLineBreak why);
};

// Provided by each platform implementation: the back end for direct
// video-memory writes (direct = true) or for output through the BIOS.
const VideoBackend& VideoBackendFor(bool direct);

// Provided by the common screen logic for platform implementations.
//
// StartTextScreen (re)reads the adapter through VideoBackendFor(true): mode,
// cursor, and the text attribute under the cursor; the window becomes the
// whole screen and direct video is on. The logic starts itself this way on
// its first use; a platform may call it at start-up, and the host calls it
// again after resetting its virtual screen for a test.
void StartTextScreen();
// The current window in absolute coordinates.
VideoRect TextWindow();
// The choice made with SetDirectVideo (true until the program says otherwise).
bool DirectVideoChosen();

}  // namespace platform
