// The sysop's keys: Alt-C chat, Alt-H hang up, Alt-D back to the BBS, Up and
// Down a minute more or less, F1 the status line's other page. They work
// only while a caller is on line: in a local session the local keyboard is
// the caller's own.
#include "kit/door/sysop_keys.h"

#include "gantry/door.h"
#include "kit/base/session_state.h"
#include "kit/base/utilities.h"
#include "kit/comm/driver_table.h"
#include "kit/comm/port_record.h"
#include "kit/door/key_input.h"
#include "kit/door/session_clock.h"
#include "kit/door/status_line.h"
#include "kit/output/lost_caller.h"
#include "platform/caller_line.h"
#include "platform/screen.h"
#include "platform/tick.h"

namespace {

const int32_t kSecondsPerKey = 60;
// Long enough for a modem to take the DTR drop as a hang-up.
const uint16_t kHangUpMilliseconds = 1000;

struct SysopKeysState {
  bool On;      // SetSysopKeys's choice
  bool InChat;  // a chat runs: its own loop reads the keys
  void (*ChatEndHook)();
};
SysopKeysState Sysop = {true, false, nullptr};

[[noreturn]] void HangUpCaller() {
  // DTR down hangs a modem up; a socket the machine holds is shut as well.
  ActiveDriver.SetModemControl(KitPort, false, false);
  platform::EndCall(KitPort->PortNumber);
  Pause(kHangUpMilliseconds);
  EndForLostCaller();
}

// ---------------------------------------------------------------------------
// Chat

enum : uint8_t {
  kSysopColour = kLightCyan,
  kCallerColour = kYellow,
  kFirstPrintable = 32,
  kLastAscii = 126,
  kFirstHigh = 128,
  kLastHigh = 254,
};

// The chat line so far, each character with the colour of the side that
// typed it, so a word carried to the next line keeps its colours.
struct ChatLine {
  char Chars[80];
  uint8_t Colours[80];
  uint8_t Length;
  uint8_t Colour;  // the colour last sent
};

bool Printable(int key) {
  return (key >= kFirstPrintable && key <= kLastAscii) || (key >= kFirstHigh && key <= kLastHigh);
}

void UseColour(ChatLine& line, uint8_t colour) {
  if (line.Colour == colour) return;
  line.Colour = colour;
  SetColour(colour, kBlack);
}

void SendChar(char ch) { SendLiteral(TextView{&ch, 1}); }

// Characters fill a line to one short of the screen's width, so neither
// terminal ever wraps by itself; the word being typed moves to the next line.
void WrapLine(ChatLine& line) {
  uint8_t start = line.Length;
  while (start > 0 && line.Chars[start - 1] != ' ') --start;
  if (start == 0) start = line.Length;  // one word fills the line: it breaks there
  for (uint8_t i = start; i < line.Length; ++i) SendText("\b \b");
  SendNewLine();
  uint8_t kept = 0;
  for (uint8_t i = start; i < line.Length; ++i, ++kept) {
    line.Chars[kept] = line.Chars[i];
    line.Colours[kept] = line.Colours[i];
    UseColour(line, line.Colours[kept]);
    SendChar(line.Chars[kept]);
  }
  line.Length = kept;
}

void ChatKey(ChatLine& line, int key, uint8_t colour) {
  if (key == kKeyEnter) {
    SendNewLine();
    line.Length = 0;
    return;
  }
  if (key == kKeyBackspace || key == kKeyDeleteChar) {
    if (line.Length == 0) return;
    --line.Length;
    SendText("\b \b");
    return;
  }
  if (!Printable(key)) return;
  uint8_t width = platform::ScreenWidth();
  if (width > sizeof line.Chars) width = sizeof line.Chars;
  if (line.Length + 1 >= width) WrapLine(line);
  UseColour(line, colour);
  line.Chars[line.Length] = static_cast<char>(key);
  line.Colours[line.Length] = colour;
  ++line.Length;
  SendChar(static_cast<char>(key));
}

void CheckCallerStillThere() {
  if (!LocalMode && CarrierCheck && !CarrierDetect(KitPort)) EndForLostCaller();
}

}  // namespace

void ResetSysopKeys() {
  Sysop.On = true;
  Sysop.InChat = false;
  Sysop.ChatEndHook = nullptr;
}

bool SysopKeysActive() { return Sysop.On && !LocalMode; }

void SetSysopKeys(bool on) {
  Sysop.On = on;
  DrawStatusLine();  // its hint of the keys comes or goes
}

void SetChatEndHook(void (*redraw)()) { Sysop.ChatEndHook = redraw; }

void RunChat() {
  if (Sysop.InChat) return;
  Sysop.InChat = true;
  uint32_t began = platform::TickCount();
  ChatLine line;
  line.Length = 0;
  line.Colour = kSysopColour;
  SetColour(kSysopColour, kBlack);
  SendNewLine();
  SendLine("The sysop is here to chat with you.");
  for (;;) {
    // The status line's minutes stand still meanwhile, as the caller's do.
    CheckCallerStillThere();
    int key = NextLocalKey();
    if (key == kKeyAltC) break;
    if (key == kKeyAltH) HangUpCaller();
    if (key != kNoKey) {
      ChatKey(line, key, kSysopColour);
      continue;
    }
    key = NextCallerKey();
    if (key != kNoKey) {
      ChatKey(line, key, kCallerColour);
      continue;
    }
    IdleForInput();
  }
  SetColour(kLightGrey, kBlack);
  SendNewLine();
  SendLine("The chat has ended.");
  // The chat's time is the caller's to keep.
  LeaveOutOfSession(platform::TickCount() - began);
  Sysop.InChat = false;
  DrawStatusLine();
  if (Sysop.ChatEndHook != nullptr) Sysop.ChatEndHook();
}

bool TakeSysopKey(int key) {
  if (!SysopKeysActive() || Sysop.InChat) return false;
  switch (key) {
    case kKeyAltC:
      RunChat();
      break;
    case kKeyAltH:
      HangUpCaller();
    case kKeyAltD:
      SendNewLine();
      SendLine("The sysop is taking you back to the BBS.");
      EndDoor(0);
    case kKeyUp:
      ChangeSessionTime(kSecondsPerKey);
      break;
    case kKeyDown:
      ChangeSessionTime(-kSecondsPerKey);
      break;
    case kKeyF1:
      FlipStatusLinePage();
      return true;
    default:
      return false;
  }
  DrawStatusLine();
  return true;
}
