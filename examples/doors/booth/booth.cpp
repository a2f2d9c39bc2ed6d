// The voting booth: a caller votes for one of three colours
// and sees every node's votes as bars, which a caller with ANSI watches
// follow the other nodes' votes. The menu is a file (BOOTH.ANS for a
// caller with ANSI, BOOTH.ASC for one without) that a key ends at once; the
// help is BOOTH.HLP, shown a screenful at a time; the tally is a file the
// nodes share; each vote and each question a caller proposes for the next
// poll go into the door's log.
//
//   booth -N1             the tally in BOOTH.DAT
//   booth -N1 POLL.DAT    the tally in the file named
#include "gantry/door.h"
#include "tally_file.h"

namespace {

const char* const kChoices[kChoiceCount] = {"Red", "Green", "Blue"};
const uint8_t kChoiceColours[kChoiceCount] = {kLightRed, kLightGreen, kLightBlue};
const uint8_t kBarWidth = 40;
const char kFullBlock = static_cast<char>(219);  // code page 437

const char* TallyName() { return DoorArgumentCount() > 0 ? DoorArgument(0) : "BOOTH.DAT"; }

const char kBusy[] = "|12Busy: try again.|07";

// Where the results screen has its numbers and bars: "Votes: " and the
// total on row 1, a row for each choice below ("Red   " and the votes in
// four columns), a blank row, then the status row.
const uint8_t kNumbersColumn = 8;
const uint8_t kStatusRow = kChoiceCount + 3;
const uint16_t kRefreshSeconds = 5;
const char kLivePrompt[] = "|08The bars follow every node's votes. Press a key.|07";

uint32_t TotalOf(const Tally& tally) {
  uint32_t total = 0;
  for (uint32_t votes : tally.Votes) total += votes;
  return total;
}

// The votes in four columns, then the choice's bar, the line unfinished.
void SendVotesAndBar(const Tally& tally, uint32_t total, uint8_t choice) {
  SendFormat("%4lu ", static_cast<unsigned long>(tally.Votes[choice]));
  SetColour(kChoiceColours[choice], kBlack);
  SendRepeat(kFullBlock, static_cast<uint16_t>(total == 0 ? 0 : tally.Votes[choice] * kBarWidth / total));
  SetColour(kLightGrey, kBlack);
}

// Draws the numbers and bars again where they stand, each line's old end
// cleared (a bar may have shrunk), and the cursor back after the prompt.
void RedrawTally(const Tally& tally) {
  uint32_t total = TotalOf(tally);
  MoveCursor(1, kNumbersColumn);
  SendFormat("|15%lu|07", static_cast<unsigned long>(total));
  ClearToEndOfLine();
  for (uint8_t i = 0; i < kChoiceCount; ++i) {
    MoveCursor(static_cast<uint8_t>(2 + i), kNumbersColumn);
    SendVotesAndBar(tally, total, i);
    ClearToEndOfLine();
  }
  MoveCursor(kStatusRow, 1);
  SendText(kLivePrompt);
  ClearToEndOfLine();
}

bool SameTally(const Tally& a, const Tally& b) {
  for (uint8_t i = 0; i < kChoiceCount; ++i)
    if (a.Votes[i] != b.Votes[i]) return false;
  return true;
}

void WaitForAKey() {
  SendText("|08Press a key.|07");
  GetKey();
}

// The results; with ANSI they stay on the screen until a key, read again
// every few seconds, so the caller sees the other nodes' votes come in.
void ShowTally() {
  Tally tally;
  if (!AddVote(TallyName(), kNoVote, tally)) {
    SendLine(kBusy);
    WaitForAKey();
    return;
  }
  uint32_t total = TotalOf(tally);
  ClearScreen();
  SendFormat("|15Votes: %lu|07\r\n", static_cast<unsigned long>(total));
  for (uint8_t i = 0; i < kChoiceCount; ++i) {
    SendFormat("|14%-6s|07 ", kChoices[i]);
    SendVotesAndBar(tally, total, i);
    SendNewLine();
  }
  if (!AnsiEnabled()) {
    WaitForAKey();
    return;
  }
  SendNewLine();
  SendText(kLivePrompt);
  while (GetKeyWithin(kRefreshSeconds) == kNoKey) {
    Tally now;
    // A node holding the tally just now is no reason to stop watching.
    if (!AddVote(TallyName(), kNoVote, now) || SameTally(now, tally)) continue;
    tally = now;
    RedrawTally(tally);
  }
}

void Vote() {
  SendText("\r\n|14Colour|07 [1] Red [2] Green [3] Blue: ");
  char key = GetHotKey("123");
  uint8_t choice = static_cast<uint8_t>(key - '1');
  Tally tally;
  if (!AddVote(TallyName(), choice, tally)) {
    SendLine(kBusy);
    return;
  }
  SendFormat("%c\r\n|10Thank you, %v: %s has %lu.|07\r\n", key, UserAlias(), kChoices[choice],
             static_cast<unsigned long>(tally.Votes[choice]));
  char entry[] = "voted for ?";
  entry[sizeof entry - 2] = key;
  WriteLog(entry);
}

// Copies `text` after `entry`'s first `at` characters, NUL-terminated,
// cut to fit `capacity`.
void CopyAt(char* entry, uint16_t capacity, uint16_t at, const char* text) {
  while (*text != 0 && at + 1 < capacity) entry[at++] = *text++;
  entry[at] = 0;
}

// A question for the next poll: the caller amends today's question, and
// the sysop reads the proposals in the log.
void ProposeQuestion() {
  static const char kPrefix[] = "proposed: ";
  static const char kToday[] = "What is your favourite colour?";
  char question[61];
  CopyAt(question, sizeof question, 0, kToday);
  SendText("\r\n|14Propose the next question|07 (edit it, Enter sends it):\r\n");
  if (EditLine(question, sizeof question) == 0) {
    SendLine("\r\n|12Nothing proposed.|07");
  } else {
    char entry[sizeof kPrefix + sizeof question];
    CopyAt(entry, sizeof entry, 0, kPrefix);
    CopyAt(entry, sizeof entry, sizeof kPrefix - 1, question);
    WriteLog(entry);
    SendLine("\r\n|10Thank you: the sysop reads every proposal.|07");
  }
  WaitForAKey();
}

// The help, a screenful at a time; a caller who stopped it at a "More"
// prompt has seen enough and goes back to the menu at once.
void ShowHelp() {
  ClearScreen();
  uint8_t shown = ShowFile("BOOTH.HLP");
  if (shown == kFileStopped) return;
  if (shown == kFileMissing) SendLine("|12The help is not installed.|07");
  WaitForAKey();
}

}  // namespace

void DoorMain() {
  for (;;) {
    ClearScreen();
    switch (ShowMenu("BOOTH", "VRPHQ")) {
      case 'V':
        Vote();
        WaitForAKey();
        break;
      case 'R':
        ShowTally();
        break;
      case 'P':
        ProposeQuestion();
        break;
      case 'H':
        ShowHelp();
        break;
      default:
        SendLine("\r\n|11Goodbye!");
        return;
    }
  }
}
