// The state of the local console's ANSI reader, shared between the reader
// that takes the bytes one by one (local_console.cpp) and the dispatcher that
// carries out a complete sequence (ansi_dispatch.cpp). Not for use outside
// the console module.
#pragma once
#include "kit/base/short_string.h"

// Where the reader stands in a sequence.
enum : uint8_t {
  kAnsiPlainText = 0,
  kAnsiAfterEscape = 1,     // ESC seen
  kAnsiAfterBracket = 2,    // ESC[ seen
  kAnsiAfterSeparator = 3,  // a ";" seen
  kAnsiInNumber = 4,        // inside a parameter's digits
};

// Control characters the reader acts on.
const uint8_t kBell = 7;
const uint8_t kLineFeed = 10;
const uint8_t kFormFeed = 12;
const uint8_t kCarriageReturn = 13;
const uint8_t kEscape = 27;

const uint8_t kMaxPendingBytes = 10;
const uint8_t kMaxAnsiParams = 5;

struct AnsiParam {
  ShortString<5> Digits;  // further digits are dropped
  int16_t Value;          // low 16 bits of the number the digits spell
  bool Defaulted;         // no digits: the value counts as 1
};

struct AnsiParserState {
  uint8_t AnsiState;
  // The bytes of the sequence being read (ESC not included), shown as plain
  // text when the sequence turns out broken.
  uint8_t PendingBytes[kMaxPendingBytes];
  uint8_t PendingCount;
  AnsiParam AnsiParams[kMaxAnsiParams];
  uint8_t ParamIndex;  // 1-based: the parameter now being read
};
extern AnsiParserState AnsiParser;

// Carries out the complete sequence that `final` ends.
void AnsiDispatch(uint8_t final);
// The reverse, bold and blink requests off and the saved cursor at 1,1, as
// at program start.
void ResetAnsiAttributes();
