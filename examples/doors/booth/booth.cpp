// The voting booth: a caller votes for one of three colours
// and sees every node's votes as bars. The menu is a file (BOOTH.ANS for a
// caller with ANSI, BOOTH.ASC for one without) that a key ends at once; the
// tally is a file the nodes share; each vote goes into the door's log.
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

void ShowTally() {
  Tally tally;
  if (!AddVote(TallyName(), kNoVote, tally)) {
    SendLine(kBusy);
    return;
  }
  uint32_t total = 0;
  for (uint32_t votes : tally.Votes) total += votes;
  ClearScreen();
  SendFormat("|15Votes: %lu|07\r\n", static_cast<unsigned long>(total));
  for (uint8_t i = 0; i < kChoiceCount; ++i) {
    SendFormat("|14%-6s|07 %4lu ", kChoices[i], static_cast<unsigned long>(tally.Votes[i]));
    SetColour(kChoiceColours[i], kBlack);
    SendRepeat(kFullBlock, static_cast<uint16_t>(total == 0 ? 0 : tally.Votes[i] * kBarWidth / total));
    SetColour(kLightGrey, kBlack);
    SendNewLine();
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

void WaitForAKey() {
  SendText("|08Press a key.|07");
  GetKey();
}

}  // namespace

void DoorMain() {
  for (;;) {
    ClearScreen();
    switch (ShowMenu("BOOTH", "VRQ")) {
      case 'V':
        Vote();
        WaitForAKey();
        break;
      case 'R':
        ShowTally();
        WaitForAKey();
        break;
      default:
        SendLine("\r\n|11Goodbye!");
        return;
    }
  }
}
