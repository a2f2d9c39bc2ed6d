// A caller pages the sysop: the local console beeps and shows who pages,
// for up to 30 seconds, and Alt-C answers with a chat.
#include "gantry/door.h"
#include "kit/base/session_state.h"
#include "kit/console/local_console.h"
#include "kit/door/key_input.h"
#include "kit/door/session_clock.h"
#include "kit/door/status_line.h"
#include "kit/door/sysop_keys.h"
#include "platform/tick.h"

namespace {

const uint16_t kPageSeconds = 30;
const uint16_t kBeepEverySeconds = 3;

// Whether tick `at` has come, across the count's wrap.
bool Reached(uint32_t now, uint32_t at) { return static_cast<int32_t>(now - at) >= 0; }

Text PageNotice() {
  Text notice;
  notice.Append(" Paging: ");
  notice.Append(UserName());
  notice.Append(" wants to chat. Alt-C answers.");
  return notice;
}

}  // namespace

bool PageSysop() {
  SendNewLine();
  SendLine("Paging the sysop...");
  Text notice = PageNotice();
  ShowStatusNotice(notice);
  uint32_t start = platform::TickCount();
  uint32_t beepAt = start;
  bool answered = false;
  while (!answered && platform::TickCount() - start < TicksForSeconds(kPageSeconds)) {
    SessionCheck();
    if (!QuietMode && Reached(platform::TickCount(), beepAt)) {
      LocalBeep();
      beepAt += TicksForSeconds(kBeepEverySeconds);
    }
    int key = NextLocalKey();
    if (key == kKeyAltC) {
      answered = true;
    } else if (key != kNoKey) {
      // The other sysop keys work as ever (and the notice comes back over
      // the status line they drew); other keys are passed over.
      if (TakeSysopKey(key)) ShowStatusNotice(notice);
    } else {
      // The caller's keys while the page goes on type nothing.
      if (NextCallerKey() == kNoKey) IdleForInput();
    }
  }
  DrawStatusLine();
  if (!answered) {
    SendLine("The sysop did not answer.");
    return false;
  }
  RunChat();
  return true;
}
