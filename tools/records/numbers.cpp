/*
 * Converts words and little-endian bytes into 64-bit integers and gives the span that each field
 * type can hold. ParseFieldNumber tries the flag words first and leaves the rest to ParseInteger.
 * Neither checks the field's range, so a caller compares the result with RangeOf before narrowing
 * it.
 */
#include "tools/records/numbers.h"

#include <stdint.h>

#include <cstring>

namespace records {

NumberRange RangeOf(FieldType type) {
  switch (type) {
    case FieldType::U8:
    case FieldType::Flag:
      return {0, 0xFF};
    case FieldType::U16:
      return {0, 0xFFFF};
    case FieldType::S16:
      return {-0x8000, 0x7FFF};
    case FieldType::S32:
      return {-0x80000000LL, 0x7FFFFFFF};
    case FieldType::String:
    case FieldType::Date:
      break;
  }
  return {0, 0};
}

bool ParseInteger(const std::string& word, int64_t* value) {
  size_t i = 0;
  bool negative = false;
  if (i < word.size() && word[i] == '-') {
    negative = true;
    ++i;
  }
  unsigned base = 10;
  // An empty word or a lone "-" gets this far, and compare accepts a start equal to the length;
  // the length test below then refuses both.
  if (word.compare(i, 2, "0x") == 0 || word.compare(i, 2, "0X") == 0) {
    base = 16;
    i += 2;
  }
  if (i >= word.size()) return false;
  // The magnitude is gathered unsigned and refused the moment it passes what
  // a 64-bit signed number holds (one more for a negative one).
  const uint64_t limit = negative ? static_cast<uint64_t>(INT64_MAX) + 1 : static_cast<uint64_t>(INT64_MAX);
  uint64_t magnitude = 0;
  for (; i < word.size(); ++i) {
    char ch = word[i];
    unsigned digit;
    if (ch >= '0' && ch <= '9') {
      digit = static_cast<unsigned>(ch - '0');
    } else if (base == 16 && ch >= 'a' && ch <= 'f') {
      digit = static_cast<unsigned>(ch - 'a' + 10);
    } else if (base == 16 && ch >= 'A' && ch <= 'F') {
      digit = static_cast<unsigned>(ch - 'A' + 10);
    } else {
      return false;
    }
    if (digit >= base) return false;
    // Tested before multiplying, so nothing wraps. After 922337203685477580 a digit 7 still passes
    // for a positive number, while 8 lowers the quotient to 922337203685477579 and is refused.
    if (magnitude > (limit - digit) / base) return false;
    magnitude = magnitude * base + digit;
  }
  // A magnitude of 2^63 has no positive int64_t to negate, so INT64_MIN gets its own branch.
  if (!negative) {
    *value = static_cast<int64_t>(magnitude);
  } else if (magnitude == static_cast<uint64_t>(INT64_MAX) + 1) {
    *value = INT64_MIN;
  } else {
    *value = -static_cast<int64_t>(magnitude);
  }
  return true;
}

namespace {

struct FlagWord {
  const char* word;
  int value;
};
const FlagWord kFlagWords[] = {
    {"no", 0}, {"false", 0}, {"off", 0}, {"yes", 1}, {"true", 1}, {"on", 1},
};

}  // namespace

bool ParseFieldNumber(const std::string& word, FieldType type, int64_t* value) {
  if (type == FieldType::Flag) {
    for (const FlagWord& f : kFlagWords) {
      if (word == f.word) {
        *value = f.value;
        return true;
      }
    }
  }
  return ParseInteger(word, value);
}

int64_t ReadFieldNumber(const std::vector<uint8_t>& bytes, const Field& field, size_t offset) {
  size_t width = FieldWidth(field);
  uint32_t bits = 0;
  for (size_t i = 0; i < width; ++i) {
    uint32_t byte = offset + i < bytes.size() ? bytes[offset + i] : 0;
    bits |= byte << (8 * i);
  }
  switch (field.Type) {
    case FieldType::S16:
      // The cast brings the sign back: bytes FE FF gather as 0xFFFE and return as -2.
      return static_cast<int16_t>(bits);
    case FieldType::S32:
      return static_cast<int32_t>(bits);
    default:
      return bits;
  }
}

}  // namespace records
