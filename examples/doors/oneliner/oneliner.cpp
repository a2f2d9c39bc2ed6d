// ONELINER: a one-liner wall. Shows the last ten lines callers left, asks
// whether to add one (or to page the sysop for a chat), stores it and says
// goodbye. Everything callers wrote
// is shown literally: a "|04" or "@CLS@" in a line is text, never a code.
#include "gantry/door.h"
#include "wall_file.h"

namespace {

void ShowWall() {
  Wall wall;
  SendNewLine();
  SendLine("|11The One-Liner Wall|07");
  SendLine("|03------------------|07  |08(P at the question pages the sysop)|07");
  if (ReadWall(wall) == WallResult::kBusy) {
    SendLine("|12The wall is busy just now.|07");
    return;
  }
  if (wall.Count == 0) SendLine("|08Nobody has written on the wall yet.|07");
  for (uint8_t i = 0; i < wall.Count; ++i) {
    SetColour(kLightGreen, kBlack);
    SendLiteral(wall.Lines[i].Author);
    SetColour(kLightGrey, kBlack);
    SendText(": ");
    SendLiteral(wall.Lines[i].Text);
    SendNewLine();
  }
  SendNewLine();
}

// The caller's line, or an empty one when the caller changed their mind.
bool AskForLine(char* line, uint16_t capacity) {
  char answer;
  for (;;) {
    SendText("|14Add a one-liner? [Y/N] |07");
    answer = GetHotKey("YNP\r");
    if (answer != 'P') break;
    // The sysop answers with a chat, or the page ends unanswered; then the
    // question again.
    SendLine("Page");
    PageSysop();
  }
  SendLine(answer == 'Y' ? "Yes" : "No");
  if (answer != 'Y') return false;
  SendLine("Your line, at most 60 characters (Enter alone adds nothing):");
  SendText("> ");
  return InputLine(line, capacity) != 0;
}

void Store(const char* line, uint16_t length) {
  TextView text = TextView{line, static_cast<uint8_t>(length)};
  // The wall shows the name the board knows the caller by: the alias where
  // the dropfile gives one (UserName is the real name there).
  switch (AddToWall(UserAlias(), text)) {
    case WallResult::kDone:
      SendText("|10On the wall: |07");
      SendLiteral(text);
      SendNewLine();
      break;
    case WallResult::kBusy:
      SendLine("|12The wall is busy just now; your line was not added.|07");
      break;
    case WallResult::kNotWritten:
      SendLine("|12The wall could not be written; your line was not added.|07");
      break;
  }
}

}  // namespace

void DoorMain() {
  ShowWall();
  char line[kWallLineLength + 1];
  if (AskForLine(line, sizeof line)) {
    uint16_t length = 0;
    while (line[length] != 0) ++length;
    Store(line, length);
  }
  SendLine("|11Thank you for visiting the wall. Goodbye!|07");
}
