// The local console's reader: every byte the kit shows locally passes here,
// one state step each, so a sequence may be split across texts.
#include "kit/console/local_console.h"

#include "kit/base/utilities.h"
#include "kit/console/ansi_parser.h"
#include "platform/screen.h"

namespace {

void KeepPendingByte(uint8_t ch) {
  if (AnsiParser.PendingCount < kMaxPendingBytes) AnsiParser.PendingBytes[AnsiParser.PendingCount++] = ch;
}

// A sequence that cannot be completed is shown as the bytes held so far.
void FlushPendingBytes() {
  platform::PutChars(reinterpret_cast<const char*>(AnsiParser.PendingBytes), AnsiParser.PendingCount);
  AnsiReset();
}

// A line feed scrolls in a line of the current attribute; it is written
// without background and blink so a coloured background never spreads
// across the new line.
void WriteLineFeed() {
  uint8_t kept = platform::TextAttr();
  platform::SetTextAttr(kept & 0x0F);
  platform::PutChar(kLineFeed);
  platform::SetTextAttr(kept);
}

void WritePlainByte(uint8_t ch) {
  uint8_t lastColumn = platform::WindowWidth();
  bool wasInLastColumn = platform::WhereX() == lastColumn;
  platform::PutChar(ch);
  if (wasInLastColumn && ch != kCarriageReturn && ConsoleSettings.EdgeHold)
    ClampedGotoXY(lastColumn, static_cast<int16_t>(platform::WhereY() - 1));
}

void PlainTextByte(uint8_t ch) {
  switch (ch) {
    case kEscape:
      AnsiParser.AnsiState = kAnsiAfterEscape;
      break;
    case kLineFeed:
      WriteLineFeed();
      break;
    case kFormFeed:
      LocalClearScreen();
      break;
    case kBell:
      LocalBeep();
      break;
    default:
      WritePlainByte(ch);
      break;
  }
  AnsiParser.PendingCount = 0;
}

void SequenceByte(uint8_t ch) {
  // Private-mode markers carry nothing the local screen uses.
  if (ch == '=' || ch == '?') return;
  if (ch >= '0' && ch <= '9') {
    AnsiParser.AnsiParams[AnsiParser.ParamIndex - 1].Digits.Append(static_cast<char>(ch));
    AnsiParser.AnsiState = kAnsiInNumber;
  } else if (ch == ';') {
    if (AnsiParser.AnsiState == kAnsiAfterSeparator) {
      FlushPendingBytes();  // two separators in a row
      return;
    }
    AnsiParser.AnsiState = kAnsiAfterSeparator;
    if (++AnsiParser.ParamIndex > kMaxAnsiParams) FlushPendingBytes();
  } else {
    AnsiDispatch(ch);
    AnsiReset();
  }
}

}  // namespace

namespace {

const ConsoleSettingsRecord kInitialConsoleSettings = {
    true,                   // IgnoreModeChange
    false,                  // EraseDefaultZero
    false,                  // ReverseNoBlink
    false,                  // EdgeHold
    80,                     // ScreenColumns
    platform::kScreenRows,  // ScreenRows
};

// Plain text, nothing held, every parameter empty, the first one current.
const AnsiParserState kInitialParserState = {kAnsiPlainText, {}, 0, {}, 1};

}  // namespace

ConsoleSettingsRecord ConsoleSettings = kInitialConsoleSettings;
AnsiParserState AnsiParser = kInitialParserState;

void AnsiReset() { AnsiParser = kInitialParserState; }

void ConsoleReset() {
  ConsoleSettings = kInitialConsoleSettings;
  ResetAnsiAttributes();
  AnsiReset();
}

void LocalPutChar(uint8_t ch) {
  KeepPendingByte(ch);
  switch (AnsiParser.AnsiState) {
    case kAnsiPlainText:
      PlainTextByte(ch);
      break;
    case kAnsiAfterEscape:
      if (ch == '[')
        AnsiParser.AnsiState = kAnsiAfterBracket;
      else
        FlushPendingBytes();
      break;
    default:
      SequenceByte(ch);
      break;
  }
}

namespace {

// A byte of plain text that the reader hands to the screen as it is.
bool ShownAsItIs(uint8_t ch) { return ch != kEscape && ch != kLineFeed && ch != kFormFeed && ch != kBell; }

// How many of the next bytes go to the screen as they are: none inside a
// sequence, or with the edge hold, which looks at each byte alone. Four
// bytes a step while none of them is below 1Ch, as every byte the reader
// acts on is: such a byte borrows in the subtraction and sets its top bit,
// which a byte from 80h on already had.
uint8_t PlainRun(const char* chars, uint8_t length) {
  if (AnsiParser.AnsiState != kAnsiPlainText || ConsoleSettings.EdgeHold) return 0;
  const uint32_t kLowest = 0x1C1C1C1Cu, kHighBits = 0x80808080u;
  uint8_t run = 0;
  for (; run + 4u <= length; run = static_cast<uint8_t>(run + 4)) {
    uint32_t word;
    __builtin_memcpy(&word, chars + run, sizeof word);
    if (((word - kLowest) & ~word & kHighBits) != 0) break;
  }
  while (run < length && ShownAsItIs(static_cast<uint8_t>(chars[run]))) ++run;
  return run;
}

}  // namespace

// A run of plain text goes to the screen in one call, every other byte
// through the reader's state step.
void LocalWrite(TextView text) {
  const char* at = text.chars;
  uint8_t left = text.length;
  while (left > 0) {
    uint8_t run = PlainRun(at, left);
    if (run == 0) {
      LocalPutChar(static_cast<uint8_t>(*at));
      run = 1;
    } else {
      platform::PutChars(at, run);
    }
    at += run;
    left = static_cast<uint8_t>(left - run);
  }
}

void ConsoleInit() {
  AnsiReset();
  InstallHeapFailurePolicy();
}
