// printf-style formatting into pieces of format text and argument text.
#include "kit/base/text_format.h"

#include "kit/base/utilities.h"

namespace {

// A piece being gathered, handed on whenever it is full and at its end.
struct Piece {
  Text text;
  void (*give)(TextView, void*);
  void* context;

  void Put(char ch) {
    if (text.length == Text::Capacity()) Flush();
    text.Append(ch);
  }
  void Flush() {
    if (text.length != 0) give(text, context);
    text.Clear();
  }
};

struct Conversion {
  bool left;   // "-": padding after the text
  bool zeros;  // "0": a number padded with zeros after its sign
  uint8_t width;
  bool precise;
  uint8_t precision;
  bool isLong;
};

// Digits of a width or precision, counted up to the bound and no further.
uint8_t ReadBound(const char*& at) {
  uint16_t value = 0;
  while (IsDigit(*at)) {
    value = static_cast<uint16_t>(value * 10 + (*at - '0'));
    if (value > kMaxFormatWidth) value = kMaxFormatWidth;
    ++at;
  }
  return static_cast<uint8_t>(value);
}

void PutPadding(Piece& out, char fill, uint8_t count) {
  for (uint8_t i = 0; i < count; ++i) out.Put(fill);
}

// `chars` (of `length`) padded to the width.
void PutPadded(Piece& out, const Conversion& c, const char* chars, uint16_t length) {
  uint8_t padding = length < c.width ? static_cast<uint8_t>(c.width - length) : 0;
  if (!c.left) PutPadding(out, ' ', padding);
  for (uint16_t i = 0; i < length; ++i) out.Put(chars[i]);
  if (c.left) PutPadding(out, ' ', padding);
}

void PutString(Piece& out, const Conversion& c, const char* chars, uint16_t length) {
  if (c.precise && length > c.precision) length = c.precision;
  PutPadded(out, c, chars, length);
}

void PutNumber(Piece& out, const Conversion& c, bool negative, unsigned long magnitude, uint8_t base,
               bool upper) {
  // The letters in upper case, or made lower by their case bit.
  const char* digitChars = "0123456789ABCDEF";
  const char caseBit = upper ? 0 : 0x20;
  // 64 bits need at most 20 decimal digits.
  char digits[24];
  uint8_t count = 0;
  do {
    char digit = digitChars[magnitude % base];
    digits[count++] = digit > '9' ? static_cast<char>(digit | caseBit) : digit;
    magnitude /= base;
  } while (magnitude != 0);
  uint16_t length = static_cast<uint16_t>(count + (negative ? 1 : 0));
  uint8_t padding = length < c.width ? static_cast<uint8_t>(c.width - length) : 0;
  bool zeros = c.zeros && !c.left;
  if (!zeros && !c.left) PutPadding(out, ' ', padding);
  if (negative) out.Put('-');
  if (zeros) PutPadding(out, '0', padding);
  while (count != 0) out.Put(digits[--count]);
  if (c.left) PutPadding(out, ' ', padding);
}

void PutSigned(Piece& out, const Conversion& c, long value) {
  // The magnitude in unsigned arithmetic, which holds that of the most
  // negative value too.
  unsigned long magnitude =
      value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  PutNumber(out, c, value < 0, magnitude, 10, false);
}

bool IsConversion(char kind, bool isLong) {
  switch (kind) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
      return true;
    case 'c':
    case 's':
    case 'v':
      return !isLong;
    default:
      return false;
  }
}

// The conversion at `at` (after its "%") to `out`, the format text before it
// handed on first; false when what follows the "%" is no conversion, which
// then stays format text.
bool Convert(const char*& at, Piece& text, Piece& out, const FormatCalls& calls) {
  const char* p = at;
  Conversion c = {false, false, 0, false, 0, false};
  for (;; ++p) {
    if (*p == '-') {
      c.left = true;
    } else if (*p == '0') {
      c.zeros = true;
    } else {
      break;
    }
  }
  c.width = ReadBound(p);
  if (*p == '.') {
    ++p;
    c.precise = true;
    c.precision = ReadBound(p);
  }
  if (*p == 'l') {
    c.isLong = true;
    ++p;
  }
  if (!IsConversion(*p, c.isLong)) return false;
  text.Flush();
  FormatArgument argument;
  switch (*p) {
    case 'd':
    case 'i':
      argument =
          calls.NextArgument(c.isLong ? FormatArgumentKind::kLong : FormatArgumentKind::kInt, calls.context);
      PutSigned(out, c, argument.Signed);
      break;
    case 'u':
    case 'x':
    case 'X':
      argument = calls.NextArgument(
          c.isLong ? FormatArgumentKind::kUnsignedLong : FormatArgumentKind::kUnsigned, calls.context);
      PutNumber(out, c, false, argument.Unsigned, *p == 'u' ? 10 : 16, *p == 'X');
      break;
    case 'c': {
      argument = calls.NextArgument(FormatArgumentKind::kChar, calls.context);
      char ch = static_cast<char>(argument.Signed);
      PutPadded(out, c, &ch, 1);
      break;
    }
    case 's': {
      argument = calls.NextArgument(FormatArgumentKind::kString, calls.context);
      const char* s = argument.String != nullptr ? argument.String : "";
      // Only as far as the precision allows: a precise string need not end.
      uint16_t length = 0;
      uint16_t limit = c.precise ? c.precision : 0xFFFF;
      while (length < limit && s[length] != 0) ++length;
      PutString(out, c, s, length);
      break;
    }
    default:  // 'v'
      argument = calls.NextArgument(FormatArgumentKind::kView, calls.context);
      PutString(out, c, argument.View.chars, argument.View.length);
      break;
  }
  at = p + 1;
  return true;
}

}  // namespace

void FormatPieces(const char* format, const FormatCalls& calls) {
  Piece text;
  text.text.Clear();
  text.give = calls.FormatText;
  text.context = calls.context;
  Piece argument;
  argument.text.Clear();
  argument.give = calls.ArgumentText;
  argument.context = calls.context;
  const char* at = format;
  while (*at != 0) {
    char ch = *at++;
    if (ch != '%') {
      text.Put(ch);
      continue;
    }
    if (*at == '%') {
      text.Put('%');
      ++at;
      continue;
    }
    if (Convert(at, text, argument, calls)) {
      argument.Flush();
    } else {
      text.Put('%');
    }
  }
  text.Flush();
}
