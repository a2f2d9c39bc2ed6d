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
  for (uint8_t i = 0; i < AnsiParser.PendingCount; ++i) platform::PutChar(AnsiParser.PendingBytes[i]);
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

void LocalWrite(TextView text) {
  for (uint8_t i = 0; i < text.length; ++i) LocalPutChar(static_cast<uint8_t>(text.chars[i]));
}

void ConsoleInit() {
  AnsiReset();
  InstallHeapFailurePolicy();
}
