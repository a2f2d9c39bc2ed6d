// Line input with echo and backspace, and hot-key answers.
#include "gantry/door.h"
#include "kit/base/utilities.h"
#include "kit/door/key_input.h"
#include "kit/door/session_clock.h"

namespace {

enum : uint8_t {
  kFirstPrintable = 32,
  kLastAscii = 126,
  kFirstHigh = 128,
  kLastHigh = 254,  // 255 is the telnet escape, never a character a caller means
};

bool Printable(int key) {
  return (key >= kFirstPrintable && key <= kLastAscii) || (key >= kFirstHigh && key <= kLastHigh);
}

}  // namespace

uint16_t InputLine(char* buffer, uint16_t capacity) {
  if (capacity == 0) return 0;
  uint16_t length = 0;
  buffer[0] = 0;
  uint16_t notices = SessionNoticeCount();
  for (;;) {
    int key = GetKeyOrNotice();
    if (SessionNoticeCount() != notices) {
      // A warning went out below what was typed: show the line again at
      // once, not only with the caller's next key.
      notices = SessionNoticeCount();
      SendLiteralBuffer(buffer);
    }
    if (key == kNoKey) continue;
    if (key == kKeyEnter) {
      SendNewLine();
      return length;
    }
    if (key == kKeyBackspace || key == kKeyDeleteChar) {
      if (length == 0) continue;
      buffer[--length] = 0;
      SendText("\b \b");
      continue;
    }
    if (!Printable(key) || length + 1 >= capacity) continue;
    char ch = static_cast<char>(key);
    buffer[length++] = ch;
    buffer[length] = 0;
    SendLiteral(TextView{&ch, 1});
  }
}

char GetHotKey(TextView keys) {
  for (;;) {
    int key = GetKey();
    if (key >= kKeyExtended) continue;
    char pressed = UpperChar(static_cast<char>(key));
    for (uint8_t i = 0; i < keys.length; ++i)
      if (UpperChar(keys.chars[i]) == pressed) return keys.chars[i];
  }
}
