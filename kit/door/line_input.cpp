// Line input with echo and backspace, line editing with the cursor keys,
// and hot-key answers.
#include "gantry/door.h"
#include "kit/base/utilities.h"
#include "kit/door/hot_keys.h"
#include "kit/door/key_input.h"
#include "kit/door/session_clock.h"
#include "kit/output/output_path.h"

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

const char kEsc = 27;

// The line being typed: the buffer holds it NUL-terminated at all times,
// the cursor is where the next character goes. Without cursor keys the
// cursor stays at the end, and only Backspace edits.
struct LineEditor {
  char* buffer;
  uint16_t capacity;
  uint16_t length;
  uint16_t cursor;
  bool cursorKeys;
};

// The cursor `columns` to the left, on the caller's screen and the local one.
void CursorBack(uint16_t columns) {
  if (columns == 0) return;
  Text sequence;
  sequence.Clear();
  sequence.Append(kEsc);
  sequence.Append('[');
  sequence.Append(IntToText(columns, 0));
  sequence.Append('D');
  SendTextAsItStands(sequence);
}

// The line from the cursor on, shown again with `blanks` spaces after it
// (for characters gone), and the cursor put back.
void RedrawFromCursor(const LineEditor& e, uint16_t blanks) {
  SendLiteralBuffer(e.buffer + e.cursor);
  SendRepeat(' ', blanks);
  CursorBack(static_cast<uint16_t>(e.length - e.cursor + blanks));
}

void Insert(LineEditor& e, char ch) {
  if (e.length + 1 >= e.capacity) return;
  for (uint16_t i = e.length + 1; i > e.cursor; --i) e.buffer[i] = e.buffer[i - 1];
  e.buffer[e.cursor] = ch;
  ++e.length;
  SendLiteral(TextView{&ch, 1});
  ++e.cursor;
  if (e.cursor != e.length) RedrawFromCursor(e, 0);
}

// Removes the character at the cursor.
void RemoveAtCursor(LineEditor& e) {
  for (uint16_t i = e.cursor; i < e.length; ++i) e.buffer[i] = e.buffer[i + 1];
  --e.length;
}

void Backspace(LineEditor& e) {
  if (e.cursor == 0) return;
  --e.cursor;
  RemoveAtCursor(e);
  if (e.cursor == e.length) {
    SendText("\b \b");
  } else {
    SendText("\b");
    RedrawFromCursor(e, 1);
  }
}

void Delete(LineEditor& e) {
  if (e.cursor == e.length) return;
  RemoveAtCursor(e);
  RedrawFromCursor(e, 1);
}

// A cursor or editing key; false for any other key.
bool Edit(LineEditor& e, int key) {
  switch (key) {
    case kKeyLeft:
      if (e.cursor == 0) return true;
      --e.cursor;
      CursorBack(1);
      return true;
    case kKeyRight:
      if (e.cursor == e.length) return true;
      SendLiteral(TextView{e.buffer + e.cursor, 1});
      ++e.cursor;
      return true;
    case kKeyHome:
      CursorBack(e.cursor);
      e.cursor = 0;
      return true;
    case kKeyEnd:
      SendLiteralBuffer(e.buffer + e.cursor);
      e.cursor = e.length;
      return true;
    case kKeyDelete:
      Delete(e);
      return true;
    default:
      return false;
  }
}

uint16_t ReadLine(LineEditor& e) {
  uint16_t notices = SessionNoticeCount();
  for (;;) {
    int key = GetKeyOrNotice();
    if (SessionNoticeCount() != notices) {
      // A warning went out below what was typed: show the line again at
      // once, not only with the caller's next key.
      notices = SessionNoticeCount();
      SendLiteralBuffer(e.buffer);
      CursorBack(static_cast<uint16_t>(e.length - e.cursor));
    }
    if (key == kNoKey) continue;
    if (key == kKeyEnter) {
      SendNewLine();
      return e.length;
    }
    if (key == kKeyBackspace || key == kKeyDeleteChar) {
      Backspace(e);
      continue;
    }
    if (e.cursorKeys && Edit(e, key)) continue;
    if (Printable(key)) Insert(e, static_cast<char>(key));
  }
}

}  // namespace

char HotKeyOf(int key, TextView keys) {
  if (key < 0 || key >= kKeyExtended) return 0;
  char pressed = UpperChar(static_cast<char>(key));
  for (uint8_t i = 0; i < keys.length; ++i)
    if (UpperChar(keys.chars[i]) == pressed) return keys.chars[i];
  return 0;
}

uint16_t InputLine(char* buffer, uint16_t capacity) {
  if (capacity == 0) return 0;
  buffer[0] = 0;
  LineEditor e = {buffer, capacity, 0, 0, false};
  return ReadLine(e);
}

uint16_t EditLine(char* buffer, uint16_t capacity) {
  if (capacity == 0) return 0;
  uint16_t length = 0;
  while (length + 1 < capacity && buffer[length] != 0) ++length;
  buffer[length] = 0;
  // Cursor editing needs the cursor sequences; without them the cursor
  // stays at the end.
  LineEditor e = {buffer, capacity, length, length, AnsiEnabled()};
  SendLiteralBuffer(buffer);
  return ReadLine(e);
}

char GetHotKey(TextView keys) {
  for (;;) {
    char key = HotKeyOf(GetKey(), keys);
    if (key != 0) return key;
  }
}
