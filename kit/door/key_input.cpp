// Keys from the caller's line and the local keyboard as one stream. The
// caller's ANSI cursor sequences and the local keyboard's extended keys come
// out as the same key codes; Enter is one 13 whatever line end the caller's
// terminal sends (CR, CR LF, CR NUL or a bare LF).
#include "kit/door/key_input.h"

#include "gantry/door.h"
#include "kit/base/session_state.h"
#include "kit/base/time_slice.h"
#include "kit/base/utilities.h"
#include "kit/comm/driver_table.h"
#include "kit/door/session_clock.h"
#include "kit/door/status_line.h"
#include "kit/door/sysop_keys.h"
#include "platform/screen.h"
#include "platform/tick.h"

namespace {

enum : uint8_t {
  kNul = 0,
  kLineFeed = 10,
  kCarriageReturn = 13,
  kEsc = 27,
};

// How long the rest of an escape sequence may take after its ESC before the
// ESC counts as the Escape key: four ticks, about 0.2 s, which a modem or a
// telnet connection keeps well inside. Every later byte of a sequence has
// the same time after the one before.
const uint32_t kSequenceGapTicks = 4;
// A control string (a terminal's OSC, DCS, APC or PM answer) is read to its
// terminator, but no further than this many bytes or ticks (about a
// second): what follows is typed again.
const uint16_t kMaxStringLength = 512;
const uint32_t kMaxStringTicks = 18;

// The caller's key sequences: ESC [ or ESC O, then the final letter (ESC O
// P to S: F1 to F4), or ESC [ number ~.
struct LetterKey {
  char Final;
  int Key;
};
const LetterKey kLetterKeys[] = {
    {'A', kKeyUp},  {'B', kKeyDown}, {'C', kKeyRight}, {'D', kKeyLeft}, {'H', kKeyHome}, {'F', kKeyEnd},
    {'K', kKeyEnd}, {'P', kKeyF1},   {'Q', kKeyF2},    {'R', kKeyF3},   {'S', kKeyF4},
};
struct NumberKey {
  uint8_t Number;
  int Key;
};
const NumberKey kNumberKeys[] = {
    {1, kKeyHome}, {2, kKeyInsert}, {3, kKeyDelete}, {4, kKeyEnd}, {5, kKeyPageUp}, {6, kKeyPageDown},
    {7, kKeyHome}, {8, kKeyEnd},    {11, kKeyF1},    {12, kKeyF2}, {13, kKeyF3},    {14, kKeyF4},
    {15, kKeyF5},  {17, kKeyF6},    {18, kKeyF7},    {19, kKeyF8}, {20, kKeyF9},    {21, kKeyF10},
};

struct KeyInputState {
  int HeldByte;      // a line byte read ahead that is no part of a sequence, or kNoKey
  int WaitingKey;    // a whole key KeyWaiting has taken, or kNoKey
  bool AfterReturn;  // the last line byte was CR: an LF or NUL now belongs to it
};
KeyInputState Input = {kNoKey, kNoKey, false};

bool LineByteReady() { return !LocalMode && CharReady(KitPort); }

bool AnyInput() {
  return Input.WaitingKey != kNoKey || Input.HeldByte != kNoKey || platform::KeyPressed() || LineByteReady();
}

// The time slice to the multitasker; one that hands it back at once (or
// none there) leaves the program to wait for the machine's next event, a
// received byte or the timer tick, itself.
void Idle() {
  uint32_t tick = platform::TickCount();
  GiveUpTimeSlice();
  if (platform::TickCount() != tick || AnyInput()) return;
  platform::IdleUntilNextEvent();
}

int ReadLineByte() {
  uint8_t ch = 0;
  ActiveDriver.GetChar(KitPort, ch);
  return ch;
}

// The next byte of a sequence, or kNoKey when none came within the gap.
int SequenceByte() {
  uint32_t start = platform::TickCount();
  while (!LineByteReady()) {
    if (platform::TickCount() - start > kSequenceGapTicks) return kNoKey;
    Idle();
  }
  return ReadLineByte();
}

int KeyOfLetter(char final) {
  for (const LetterKey& k : kLetterKeys)
    if (k.Final == final) return k.Key;
  return kNoKey;
}

int KeyOfNumber(uint16_t number) {
  for (const NumberKey& k : kNumberKeys)
    if (k.Number == number) return k.Key;
  return kNoKey;
}

// The bytes of a control sequence after ESC [ or ESC O: parameter bytes
// (digits, ";", ":" and "<=>?"), then intermediate bytes (space to "/"),
// then the final byte that ends it.
bool IsParameterByte(int ch) { return ch >= 0x30 && ch <= 0x3F; }
bool IsIntermediateByte(int ch) { return ch >= 0x20 && ch <= 0x2F; }
bool IsFinalByte(int ch) { return ch >= 0x40 && ch <= 0x7E; }

// The introducers of a control string after ESC: OSC, DCS, APC and PM.
bool IsStringIntroducer(int ch) { return ch == ']' || ch == 'P' || ch == '_' || ch == '^'; }

const int kBell = 7;

// A byte that cannot belong to a sequence (a control byte such as CR or a
// new ESC, or one past 7Eh) ends one that has no final byte yet: the
// sequence is dropped and the byte is typed after it, so an Enter pressed
// within the gap stays an Enter.
int EndUnfinished(int ch) {
  Input.HeldByte = ch;
  return kNoKey;
}

// After ESC [ (or ESC O, `ss3`): reads the sequence to its final byte,
// however many parameter and intermediate bytes it has. A final letter
// alone is a cursor or function key, a number then "~" is one of the
// numbered keys; every other sequence (a cursor report, a mouse report, a
// device's attributes) is no key and is dropped.
int ReadControlSequence(bool ss3) {
  uint16_t number = 0;
  bool plainNumber = true;  // only digits so far
  uint16_t parameters = 0;
  bool intermediates = false;
  for (;;) {
    int ch = SequenceByte();
    if (ch == kNoKey) return kNoKey;
    if (IsFinalByte(ch)) {
      if (intermediates) return kNoKey;
      if (parameters == 0) return KeyOfLetter(static_cast<char>(ch));
      return !ss3 && plainNumber && ch == '~' ? KeyOfNumber(number) : kNoKey;
    }
    if (IsParameterByte(ch) && !intermediates) {
      if (!IsDigit(ch)) plainNumber = false;
      // Three digits and more are no key of ours, and stay so.
      if (plainNumber && number < 100) number = static_cast<uint16_t>(number * 10 + (ch - '0'));
      if (parameters < 0xFFFF) ++parameters;
      continue;
    }
    if (IsIntermediateByte(ch)) {
      intermediates = true;
      continue;
    }
    return EndUnfinished(ch);
  }
}

// After the introducer of a control string: reads it to its terminator (ST,
// that is ESC \, or for every kind a BEL) within the string's bounds, and
// drops it. An ESC that is not ST starts a new sequence: its next byte goes
// to `introducer` and the result is kNewSequence.
const int kNewSequence = -2;
int ReadControlString(int* introducer) {
  uint32_t start = platform::TickCount();
  for (uint16_t length = 0; length < kMaxStringLength; ++length) {
    if (platform::TickCount() - start > kMaxStringTicks) return kNoKey;
    int ch = SequenceByte();
    if (ch == kNoKey || ch == kBell) return kNoKey;
    if (ch == kEsc) {
      int next = SequenceByte();
      if (next == '\\') return kNoKey;
      *introducer = next;
      return kNewSequence;
    }
    if (ch == kCarriageReturn) return EndUnfinished(ch);
  }
  return kNoKey;
}

// After an ESC from the line: a cursor or function key, the Escape key
// itself, or kNoKey for a sequence that is no key (read whole and dropped).
int DecodeEscape() {
  int introducer = SequenceByte();
  for (;;) {
    if (introducer == kNoKey) return kKeyEscape;
    if (introducer == '[' || introducer == 'O') return ReadControlSequence(introducer == 'O');
    if (!IsStringIntroducer(introducer)) {
      Input.HeldByte = introducer;
      return kKeyEscape;
    }
    int result = ReadControlString(&introducer);
    if (result != kNewSequence) return result;
  }
}

// The next key from the line, or kNoKey when none is complete.
int LineKey() {
  int ch;
  if (Input.HeldByte != kNoKey) {
    ch = Input.HeldByte;
    Input.HeldByte = kNoKey;
  } else {
    if (!LineByteReady()) return kNoKey;
    ch = ReadLineByte();
  }
  bool afterReturn = Input.AfterReturn;
  Input.AfterReturn = ch == kCarriageReturn;
  if (afterReturn && (ch == kLineFeed || ch == kNul)) return kNoKey;
  // A lone LF is the Enter of a client that sends bare line ends (raw TCP).
  if (ch == kLineFeed) return kKeyEnter;
  if (ch == kEsc) return DecodeEscape();
  return ch;
}

int LocalKey() {
  uint8_t key = platform::ReadKey();
  if (key != 0) return key;
  return kKeyExtended + platform::ReadKey();
}

// A key waiting on either side, or kNoKey; never waits for the first byte.
int TakeKey() {
  if (Input.WaitingKey != kNoKey) {
    int key = Input.WaitingKey;
    Input.WaitingKey = kNoKey;
    return key;
  }
  if (platform::KeyPressed()) {
    int key = LocalKey();
    return TakeSysopKey(key) ? kNoKey : key;
  }
  return LineKey();
}

// Waits for a key, at most `ticks` when `bounded`, and only until the
// session shows a warning when `untilNotice`.
int WaitForKey(bool bounded, uint32_t ticks, bool untilNotice = false) {
  uint32_t start = platform::TickCount();
  uint16_t notices = SessionNoticeCount();
  for (;;) {
    SessionCheck();
    UpdateStatusLine();
    if (untilNotice && SessionNoticeCount() != notices) return kNoKey;
    while (AnyInput()) {
      int key = TakeKey();
      if (key != kNoKey) {
        NoteKey();
        return key;
      }
    }
    if (bounded && platform::TickCount() - start >= ticks) return kNoKey;
    Idle();
  }
}

}  // namespace

// Member by member: a whole-struct assignment may write the padding, which
// a fresh program has zero.
void ResetKeyInput() {
  Input.HeldByte = kNoKey;
  Input.WaitingKey = kNoKey;
  Input.AfterReturn = false;
}

int NextLocalKey() { return platform::KeyPressed() ? LocalKey() : kNoKey; }

int NextCallerKey() { return LineKey(); }

void IdleForInput() { Idle(); }

int GetKey() { return WaitForKey(false, 0); }

int GetKeyOrNotice() { return WaitForKey(false, 0, true); }

int GetKeyWithin(uint16_t seconds) { return WaitForKey(true, TicksForSeconds(seconds)); }

bool KeyWaiting() {
  SessionCheck();
  // Bytes that make no key (the LF of a CR LF, a sequence that is dropped)
  // are read away here, so a key said to wait is one GetKey gives at once.
  while (Input.WaitingKey == kNoKey && AnyInput()) Input.WaitingKey = TakeKey();
  return Input.WaitingKey != kNoKey;
}

void DiscardKeys() {
  while (platform::KeyPressed()) platform::ReadKey();
  Input.HeldByte = kNoKey;
  Input.WaitingKey = kNoKey;
  if (!LocalMode) FlushInput(KitPort);
}
