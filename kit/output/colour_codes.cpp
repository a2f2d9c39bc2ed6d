// Pipe colour codes and @X colour codes. With ANSI on each code becomes an
// ANSI colour sequence, with ANSI off it is removed; anything that is not a
// well-formed code stays in the text as written. The result is never scanned
// again, so a sequence that contains "|" or "@" is not expanded a second time.
#include "kit/output/colour_codes.h"

#include "kit/base/session_state.h"
#include "kit/base/utilities.h"

const char AnsiColourDigit[9] = "04261537";

namespace {

#define CSI "\x1b["

// The @X sequences by first digit 0..8 and second digit 0..F.
const char* const kXCodeSequences[9][16] = {
    // 0x: attributes reset, then the colour
    {
        CSI "0m" CSI "0;30m",
        CSI "0m" CSI "0;34m",
        CSI "0m" CSI "0;32m",
        CSI "0m" CSI "0;36m",
        CSI "0m" CSI "0;31m",
        CSI "0m" CSI "0;35m",
        CSI "0m" CSI "0;33m",
        CSI "0m" CSI "0;37m",
        CSI "0m" CSI "1;30m",
        CSI "0m" CSI "1;34m",
        CSI "0m" CSI "1;32m",
        CSI "0m" CSI "1;36m",
        CSI "0m" CSI "1;31m",
        CSI "0m" CSI "1;35m",
        CSI "0m" CSI "1;33m",
        CSI "0m" CSI "1;37m",
    },
    // 1x: on background colour 1
    {
        CSI "0;30;44m",
        CSI "0;34;44m",
        CSI "0;32;44m",
        CSI "0;36;44m",
        CSI "0;31;44m",
        CSI "0;35;44m",
        CSI "0;33;44m",
        CSI "0;37;44m",
        CSI "1;30;44m",
        CSI "34;44m",
        CSI "32;44m",
        CSI "36;44m",
        CSI "31;44m",
        CSI "35;44m",
        CSI "33;44m",
        CSI "37;44m",
    },
    // 2x: on background colour 2
    {
        CSI "0;30;42m",
        CSI "0;34;42m",
        CSI "0;32;42m",
        CSI "0;36;42m",
        CSI "0;31;42m",
        CSI "0;35;42m",
        CSI "0;33;42m",
        CSI "0;37;42m",
        CSI "1;30;42m",
        CSI "34;42m",
        CSI "32;42m",
        CSI "36;42m",
        CSI "31;42m",
        CSI "35;42m",
        CSI "33;42m",
        CSI "37;42m",
    },
    // 3x: on background colour 3
    {
        CSI "0;30;46m",
        CSI "0;34;46m",
        CSI "0;32;46m",
        CSI "0;36;46m",
        CSI "0;31;46m",
        CSI "0;35;46m",
        CSI "0;33;46m",
        CSI "0;37;46m",
        CSI "1;30;46m",
        CSI "34;46m",
        CSI "32;46m",
        CSI "36;46m",
        CSI "31;46m",
        CSI "35;46m",
        CSI "33;46m",
        CSI "37;46m",
    },
    // 4x: on background colour 4
    {
        CSI "0;30;41m",
        CSI "0;34;41m",
        CSI "0;32;41m",
        CSI "0;36;41m",
        CSI "0;31;41m",
        CSI "0;35;41m",
        CSI "0;33;41m",
        CSI "0;37;41m",
        CSI "1;30;41m",
        CSI "34;41m",
        CSI "32;41m",
        CSI "36;41m",
        CSI "31;41m",
        CSI "35;41m",
        CSI "33;41m",
        CSI "37;41m",
    },
    // 5x: on background colour 5
    {
        CSI "0;30;45m",
        CSI "0;34;45m",
        CSI "0;32;45m",
        CSI "0;36;45m",
        CSI "0;31;45m",
        CSI "0;35;45m",
        CSI "0;33;45m",
        CSI "0;37;45m",
        CSI "1;30;45m",
        CSI "34;45m",
        CSI "32;45m",
        CSI "36;45m",
        CSI "31;45m",
        CSI "35;45m",
        CSI "33;45m",
        CSI "37;45m",
    },
    // 6x: on background colour 6
    {
        CSI "0;30;43m",
        CSI "0;34;43m",
        CSI "0;32;43m",
        CSI "0;36;43m",
        CSI "0;31;43m",
        CSI "0;35;43m",
        CSI "0;33;43m",
        CSI "0;37;43m",
        CSI "1;30;43m",
        CSI "34;43m",
        CSI "32;43m",
        CSI "36;43m",
        CSI "31;43m",
        CSI "35;43m",
        CSI "33;43m",
        CSI "37;43m",
    },
    // 7x: on background colour 7
    {
        CSI "0;30;47m",
        CSI "0;34;47m",
        CSI "0;32;47m",
        CSI "0;36;47m",
        CSI "0;31;47m",
        CSI "0;35;47m",
        CSI "0;33;47m",
        CSI "0;37;47m",
        CSI "1;30;47m",
        CSI "34;47m",
        CSI "32;47m",
        CSI "36;47m",
        CSI "31;47m",
        CSI "35;47m",
        CSI "33;47m",
        CSI "37;47m",
    },
    // 8x: blinking
    {
        CSI "0;30m" CSI "5m",
        CSI "0;34m" CSI "5m",
        CSI "0;32m" CSI "5m",
        CSI "0;36m" CSI "5m",
        CSI "0;31m" CSI "5m",
        CSI "0;35m" CSI "5m",
        CSI "0;33m" CSI "5m",
        CSI "0;37m" CSI "5m",
        CSI "1;30m" CSI "5m",
        CSI "0;34m" CSI "5m",
        CSI "0;32m" CSI "5m",
        CSI "0;36m" CSI "5m",
        CSI "0;31m" CSI "5m",
        CSI "0;35m" CSI "5m",
        CSI "0;33m" CSI "5m",
        CSI "0;37m" CSI "5m",
    },
};

// The first digit 9 has five entries: 90 resets, 91 to 94 are the board's
// colour texts 1 to 4 as stored. 95 to 9F have none.
const char kXCodeReset[] = CSI "00m";
enum : uint8_t { kXCodeColourTexts = 4 };

#undef CSI

// Position of a digit 0..9 or an upper-case A..F; -1 for anything else.
int XCodeDigit(char ch) {
  if (IsDigit(ch)) return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

bool IsHexDigit(char ch) { return XCodeDigit(ch) >= 0 || (ch >= 'a' && ch <= 'f'); }

// The sequence of the pipe code n (00..59); codes without a meaning give
// nothing.
void AppendPipeSequence(Text& result, uint8_t n) {
  if (n <= 15) {
    result.Append(AnsiForeground(n));
    result.Append('m');
  } else if (n >= 20 && n <= 35) {
    result.Append(AnsiForeground(static_cast<uint8_t>(n - 20 + 128)));
    result.Append('m');
  } else if (n >= 40 && n <= 47) {
    result.Append(AnsiBackground(static_cast<uint8_t>(n - 40), false));
    result.Append('m');
  } else if (n >= 51 && n <= 54) {
    result.Append(NodeConfig.ColourString(static_cast<uint8_t>(n - 50)));
  }
}

// The @X table's entry for the two characters as written: a lower-case
// letter finds none.
void AppendXSequence(Text& result, char first, char second) {
  int f = XCodeDigit(first);
  int s = XCodeDigit(second);
  if (f < 0 || f > 9 || s < 0) return;
  if (f < 9) {
    result.Append(kXCodeSequences[f][s]);
  } else if (s == 0) {
    result.Append(kXCodeReset);
  } else if (s <= kXCodeColourTexts) {
    result.Append(NodeConfig.ColourString(static_cast<uint8_t>(s)));
  }
}

}  // namespace

Text AnsiForeground(uint8_t value) {
  Text text;
  text.Append("\x1b[");
  if (value >= 128) {
    // The blink form does not reset the other attributes.
    text.Append("5;");
    value = static_cast<uint8_t>(value - 128);
  } else {
    text.Append("0;");
  }
  if (value > 7) {
    text.Append("1;");
    value = static_cast<uint8_t>(value - 8);
  }
  text.Append('3');
  text.Append(AnsiColourDigit[value & 7]);
  return text;
}

Text AnsiBackground(uint8_t number, bool joined) {
  Text text;
  text.Append(joined ? ";4" : "\x1b[4");
  text.Append(AnsiColourDigit[number & 7]);
  return text;
}

void ExpandPipeCodes(Text& text) {
  Text result;
  uint8_t i = 0;
  while (i < text.length) {
    char ch = text.chars[i];
    // A pipe code is "|", a digit 0..5 and a digit 0..9.
    if (ch == '|' && text.length - i > 2 && text.chars[i + 1] >= '0' && text.chars[i + 1] <= '5' &&
        IsDigit(text.chars[i + 2])) {
      if (AnsiOn) {
        uint8_t n = static_cast<uint8_t>((text.chars[i + 1] - '0') * 10 + (text.chars[i + 2] - '0'));
        AppendPipeSequence(result, n);
      }
      i = static_cast<uint8_t>(i + 3);
    } else {
      result.Append(ch);
      ++i;
    }
  }
  text.Assign(result);
}

void ExpandXCodes(Text& text) {
  Text result;
  uint8_t i = 0;
  while (i < text.length) {
    char ch = text.chars[i];
    // An @X code is "@", X in either case, a digit and a hexadecimal digit
    // in either case.
    if (ch == '@' && text.length - i > 3 && (text.chars[i + 1] == 'X' || text.chars[i + 1] == 'x') &&
        IsDigit(text.chars[i + 2]) && IsHexDigit(text.chars[i + 3])) {
      if (AnsiOn) AppendXSequence(result, text.chars[i + 2], text.chars[i + 3]);
      i = static_cast<uint8_t>(i + 4);
    } else {
      result.Append(ch);
      ++i;
    }
  }
  text.Assign(result);
}
