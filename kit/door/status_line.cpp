// The status line on the local screen's last row, drawn cell by cell so it
// never scrolls or moves the door's cursor. Its first page shows the
// caller's name, the node, the minutes left, the line (its rate, or
// "Local") and whether ANSI is on; the second lists the sysop keys.
#include "kit/door/status_line.h"

#include "gantry/door.h"
#include "kit/base/session_state.h"
#include "kit/base/utilities.h"
#include "kit/console/local_console.h"
#include "kit/door/sysop_keys.h"
#include "platform/screen.h"

namespace {

// Black on light grey, apart from the door's colours.
const uint8_t kStatusAttribute = 0x70;
// Where each field of the first page begins (the name from column 2).
const uint8_t kNodeColumn = 33;
const uint8_t kTimeColumn = 42;
const uint8_t kLineColumn = 57;
const uint8_t kAnsiColumn = 65;
const uint8_t kHintColumn = 73;

const char kKeysPage[] = " Alt-C chat  Alt-H hang up  Alt-D back to BBS  Up/Down time +1/-1 min  F1 back";

struct StatusLineState {
  bool Wanted;  // SetStatusLine's choice
  bool Shown;   // the last row is the status line now
  bool KeysPage;
  int16_t DrawnMinutes;
};
StatusLineState Status = {true, false, false, 0};

uint8_t StatusRow() { return platform::ScreenHeight(); }

// The row's text written from column 1, padded with blanks to the width.
void WriteRow(TextView text) {
  uint8_t width = platform::ScreenWidth();
  for (uint8_t column = 1; column <= width; ++column) {
    char ch = column <= text.length ? text.chars[column - 1] : ' ';
    platform::WriteCellAt(column, StatusRow(), static_cast<uint8_t>(ch), kStatusAttribute);
  }
}

void PadTo(Text& row, uint8_t column) {
  while (row.length + 1 < column) row.Append(' ');
}

Text SessionPage() {
  Text row;
  row.Append(' ');
  row.Append(LeftText(UserName(), kNodeColumn - 3));
  PadTo(row, kNodeColumn);
  row.Append("Node ");
  row.Append(IntToText(NodeNumber(), 0));
  PadTo(row, kTimeColumn);
  row.Append(IntToText(Status.DrawnMinutes, 0));
  row.Append(" min left");
  PadTo(row, kLineColumn);
  if (LocalMode)
    row.Append("Local");
  else
    row.Append(IntToText(NodeRecord.BaudRate(), 0));
  PadTo(row, kAnsiColumn);
  row.Append(AnsiOn ? "ANSI" : "No ANSI");
  if (SysopKeysActive()) {
    PadTo(row, kHintColumn);
    row.Append("F1 keys");
  }
  return row;
}

// The door's output keeps to the rows above the status line: a cursor on the
// last row moves up with the screen, which scrolls up one row for it.
void ReserveLastRow() {
  uint8_t column = platform::WhereX();
  uint8_t row = platform::WhereY();
  uint8_t last = StatusRow();
  if (row >= last) {
    platform::PutChar('\n');
    row = static_cast<uint8_t>(last - 1);
  }
  platform::SetWindow(1, 1, platform::ScreenWidth(), static_cast<uint8_t>(last - 1));
  platform::GotoXY(column, row);
  ConsoleSettings.ScreenRows = static_cast<int16_t>(last - 1);
}

void ReleaseLastRow() {
  uint8_t column = platform::WhereX();
  uint8_t row = platform::WhereY();
  WriteRow(TextView{"", 0});
  platform::SetWindow(1, 1, platform::ScreenWidth(), StatusRow());
  platform::GotoXY(column, row);
  ConsoleSettings.ScreenRows = StatusRow();
}

}  // namespace

void ResetStatusLine() {
  Status.Wanted = true;
  Status.Shown = false;
  Status.KeysPage = false;
  Status.DrawnMinutes = 0;
}

void StartStatusLine() {
  if (!Status.Wanted || QuietMode || Status.Shown) return;
  ReserveLastRow();
  Status.Shown = true;
  DrawStatusLine();
}

void SetStatusLine(bool on) {
  Status.Wanted = on;
  if (on) {
    StartStatusLine();
  } else if (Status.Shown) {
    ReleaseLastRow();
    Status.Shown = false;
  }
}

void DrawStatusLine() {
  if (!Status.Shown) return;
  Status.DrawnMinutes = SessionMinutesLeft();
  if (Status.KeysPage)
    WriteRow(View(kKeysPage));
  else
    WriteRow(SessionPage());
}

void UpdateStatusLine() {
  if (Status.Shown && !Status.KeysPage && SessionMinutesLeft() != Status.DrawnMinutes) DrawStatusLine();
}

void FlipStatusLinePage() {
  Status.KeysPage = !Status.KeysPage;
  DrawStatusLine();
}

void ShowStatusNotice(TextView text) {
  if (!Status.Shown) return;
  WriteRow(text);
}
