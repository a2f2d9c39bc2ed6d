// Carrying out a complete ANSI sequence on the local screen: cursor moves,
// erasing, colours and attributes, saving and restoring the cursor. A
// sequence the local screen has no use for is shown as the text it came in.
#include "kit/base/utilities.h"
#include "kit/console/ansi_parser.h"
#include "kit/console/local_console.h"
#include "platform/screen.h"

namespace {

struct CursorPosition {
  uint8_t Column;
  uint8_t Row;
};

// Attribute state: the reverse, bold and blink requests stay in force across
// sequences until a sequence changes them; the cursor saved by ESC[s.
struct AttributeState {
  bool ReverseOn;
  bool BoldOn;
  bool BlinkOn;
  CursorPosition SavedCursor;
};
const AttributeState kInitialAttributeState = {false, false, false, {1, 1}};
AttributeState Attributes = kInitialAttributeState;

const uint8_t kHighIntensity = 0x08;
const uint8_t kBlink = 0x80;

// ANSI colour digits 0 to 7 (black, red, green, yellow, blue, magenta, cyan,
// white) as PC colour numbers.
const uint8_t kAnsiToPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int16_t Param(uint8_t n) { return AnsiParser.AnsiParams[n - 1].Value; }

int16_t CursorColumn() { return platform::WhereX(); }
int16_t CursorRow() { return platform::WhereY(); }

void ConvertParams() {
  for (uint8_t i = 0; i < kMaxAnsiParams; ++i) {
    AnsiParam& param = AnsiParser.AnsiParams[i];
    if (param.Digits.length == 0) {
      param.Value = 1;
      param.Defaulted = true;
    } else {
      param.Value = TextToInt(param.Digits);
    }
  }
}

uint8_t SwapNibbles(uint8_t attribute) { return static_cast<uint8_t>((attribute << 4) | (attribute >> 4)); }

// One parameter of a "m" sequence applied to the attribute. Reverse video is
// undone first and redone after, so colours always land on the unreversed
// attribute. Kept out of line: drawn into the loop over the parameters, the
// attribute requests ride through it in registers, at some 190 bytes more of
// a DOS program.
__attribute__((noinline)) uint8_t ApplyAttributeParam(uint8_t attribute, int16_t value) {
  if (Attributes.ReverseOn) attribute = SwapNibbles(attribute);
  uint8_t foreground = attribute & 0x0F;
  uint8_t background = attribute & 0xF0;
  if (value == 0) {
    attribute = 0x07;
    Attributes.ReverseOn = Attributes.BoldOn = Attributes.BlinkOn = false;
  } else if (value == 1 || value == 4) {
    Attributes.BoldOn = true;
  } else if (value == 5 || value == 6) {
    Attributes.BlinkOn = true;
  } else if (value == 7) {
    Attributes.ReverseOn = true;
  } else if (value == 8) {
    attribute = 0;
  } else if (value == 27) {
    Attributes.ReverseOn = false;
  } else if (value >= 30 && value <= 37) {
    attribute = background | kAnsiToPcColour[value - 30];
  } else if (value >= 40 && value <= 47) {
    attribute = static_cast<uint8_t>(foreground | (kAnsiToPcColour[value - 40] << 4));
  }
  // Reversed, the foreground's intensity bit lands in the blink bit; the
  // setting keeps such a reversed attribute from blinking.
  if (Attributes.ReverseOn) {
    attribute = SwapNibbles(attribute);
    if (ConsoleSettings.ReverseNoBlink) attribute &= static_cast<uint8_t>(~kBlink);
  }
  if (Attributes.BoldOn) attribute |= kHighIntensity;
  if (Attributes.BlinkOn) attribute |= kBlink;
  return attribute;
}

void SelectAttributes(uint8_t) {
  uint8_t attribute = platform::TextAttr();
  for (uint8_t n = 1; n <= AnsiParser.ParamIndex; ++n) attribute = ApplyAttributeParam(attribute, Param(n));
  platform::SetTextAttr(attribute);
}

void MoveCursorTo(uint8_t) { ClampedGotoXY(Param(2), Param(1)); }

// A up, B down, C right, D left, by the first parameter. The sum is held
// at the top of the 16-bit range instead of wrapping, so a move far past an
// edge still lands beyond that edge, where ClampedGotoXY stops it; from a
// cursor position (1 on) no 16-bit move reaches below the range.
void MoveCursorBy(uint8_t final) {
  int32_t by = Param(1);
  if (final == 'A' || final == 'D') by = -by;
  bool vertical = final <= 'B';
  int16_t column = CursorColumn();
  int16_t row = CursorRow();
  int32_t moved = (vertical ? row : column) + by;
  if (moved > 32767) moved = 32767;
  if (vertical)
    row = static_cast<int16_t>(moved);
  else
    column = static_cast<int16_t>(moved);
  ClampedGotoXY(column, row);
}

void EraseDisplay(uint8_t) {
  switch (Param(1)) {
    case 0:
      EraseRegion(CursorColumn(), CursorRow(), ConsoleSettings.ScreenColumns, ConsoleSettings.ScreenRows);
      break;
    case 1:
      EraseRegion(1, 1, CursorColumn(), CursorRow());
      break;
    case 2:
      LocalClearScreen();
      break;
  }
}

void EraseLine(uint8_t) {
  switch (Param(1)) {
    case 0:
      platform::ClrEol();
      break;
    case 1:
      EraseRegion(1, CursorRow(), CursorColumn(), CursorRow());
      break;
    case 2:
      EraseRegion(1, CursorRow(), ConsoleSettings.ScreenColumns, CursorRow());
      break;
  }
}

// Text modes 0 and 1 are 40 columns wide, 2 and 3 are 80.
void SetScreenMode(uint8_t) {
  int16_t mode = Param(1);
  if (ConsoleSettings.IgnoreModeChange || mode < 0 || mode > 3) return;
  platform::SetTextMode(static_cast<uint8_t>(mode));
  ConsoleSettings.ScreenColumns = mode <= 1 ? 40 : 80;
}

void SaveCursor(uint8_t) { Attributes.SavedCursor = CursorPosition{platform::WhereX(), platform::WhereY()}; }
void RestoreCursor(uint8_t) { platform::GotoXY(Attributes.SavedCursor.Column, Attributes.SavedCursor.Row); }

// What the local screen cannot act on is shown as it came in (from its "["
// on), except that form feed and bell keep their plain-text meaning.
void ShowPendingBytes() {
  for (uint8_t i = 0; i < AnsiParser.PendingCount; ++i) {
    uint8_t ch = AnsiParser.PendingBytes[i];
    if (ch == kFormFeed)
      LocalClearScreen();
    else if (ch == kBell)
      LocalBeep();
    else
      platform::PutChar(ch);
  }
}

struct FinalAction {
  uint8_t Final;  // case matters
  void (*Action)(uint8_t final);
};
const FinalAction kFinalActions[] = {
    {'H', MoveCursorTo},  {'f', MoveCursorTo},  {'A', MoveCursorBy},     {'B', MoveCursorBy},
    {'C', MoveCursorBy},  {'D', MoveCursorBy},  {'J', EraseDisplay},     {'K', EraseLine},
    {'h', SetScreenMode}, {'l', SetScreenMode}, {'m', SelectAttributes}, {'s', SaveCursor},
    {'u', RestoreCursor},
};

}  // namespace

void ResetAnsiAttributes() { Attributes = kInitialAttributeState; }

void AnsiDispatch(uint8_t final) {
  ConvertParams();
  AnsiParam& first = AnsiParser.AnsiParams[0];
  // An erase without a parameter means the whole screen or line, unless the
  // settings say it means from the cursor on.
  if (first.Defaulted && (final == 'J' || final == 'K'))
    first.Value = ConsoleSettings.EraseDefaultZero ? 0 : 2;
  // A move by 0 moves by 1, as terminals do.
  if (first.Value == 0 && final >= 'A' && final <= 'D') first.Value = 1;

  for (const FinalAction& entry : kFinalActions) {
    if (entry.Final == final) {
      entry.Action(final);
      return;
    }
  }
  ShowPendingBytes();
}
