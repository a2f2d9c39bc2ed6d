// Number and text conversions. They never fail: a text that is not a number
// reads as 0, and every result is cut at its capacity.
#include "kit/base/utilities.h"

namespace {

// Value of a hexadecimal digit, or -1 when the character is none.
int HexDigitValue(char ch) {
  if (IsDigit(ch)) return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

}  // namespace

int FindChar(TextView text, char ch) {
  // The platform's memchr: a string scan on DOS, the C library's elsewhere.
  const void* at = __builtin_memchr(text.chars, ch, text.length);
  return at != nullptr ? static_cast<int>(static_cast<const char*>(at) - text.chars) : -1;
}

Text IntToText(int32_t value, uint8_t width) {
  // The magnitude is taken unsigned, so the most negative value has one too.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  char digits[11];
  uint8_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10u);
    magnitude /= 10u;
  } while (magnitude != 0);
  if (value < 0) digits[count++] = '-';

  Text text;
  for (uint8_t pad = count; pad < width; ++pad) text.Append(' ');
  while (count > 0) text.Append(digits[--count]);
  return text;
}

int16_t TextToInt(TextView text) {
  uint8_t i = 0;
  while (i < text.length && text.chars[i] == ' ') ++i;
  bool negative = false;
  if (i < text.length && (text.chars[i] == '+' || text.chars[i] == '-')) {
    negative = text.chars[i] == '-';
    ++i;
  }
  bool hex = i < text.length && text.chars[i] == '$';
  if (hex) ++i;
  if (i >= text.length) return 0;  // no digits at all

  // Only the low 16 bits are kept, so the sum may wrap freely.
  uint16_t value = 0;
  for (; i < text.length; ++i) {
    char ch = text.chars[i];
    if (hex) {
      int digit = HexDigitValue(ch);
      if (digit < 0) return 0;
      value = static_cast<uint16_t>(value * 16u + static_cast<uint16_t>(digit));
    } else {
      if (!IsDigit(ch)) return 0;
      value = static_cast<uint16_t>(value * 10u + static_cast<uint16_t>(ch - '0'));
    }
  }
  if (negative) value = static_cast<uint16_t>(0u - value);
  return static_cast<int16_t>(value);
}

Text TwoDigitText(uint16_t n) {
  Text text = IntToText(n, 0);
  if (text.length == 1) {
    text.chars[1] = text.chars[0];
    text.chars[0] = '0';
    text.length = 2;
  }
  return text;
}

Text LeftText(TextView text, uint8_t n) {
  Text result;
  result.Append(SubView(text, 0, n));
  return result;
}

Text UpperText(TextView text) {
  Text result;
  for (uint8_t i = 0; i < text.length; ++i) result.Append(UpperChar(text.chars[i]));
  return result;
}

bool InRange(uint16_t value, uint16_t low, uint16_t high) { return low <= value && value <= high; }
