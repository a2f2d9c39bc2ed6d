// Length-prefixed strings of a fixed capacity: one length byte and up to N
// characters. Every operation cuts its result at the capacity instead of
// failing, so no text can ever run past its storage.
#pragma once
#include "platform/types.h"

// A read-only view of characters: what every text operation accepts, so a
// string of any capacity (or a field of a node image) can be passed.
struct TextView {
  const char* chars;
  uint8_t length;
};

inline TextView View(const char* literal) {
  // The compiler's own length of the string (the platform's strlen), cut at
  // a text's capacity.
  size_t n = __builtin_strlen(literal);
  return TextView{literal, static_cast<uint8_t>(n < 255 ? n : 255)};
}

template <uint8_t N>
struct ShortString {
  static_assert(N >= 1, "a string holds at least one character");
  uint8_t length = 0;  // a new string is empty; the characters are not cleared
  char chars[N];

  static constexpr uint8_t Capacity() { return N; }

  void Clear() { length = 0; }
  TextView AsView() const { return TextView{chars, length}; }
  operator TextView() const { return AsView(); }

  void Assign(TextView text) {
    // The source may overlap this string (assigning a view of itself).
    uint8_t n = text.length < N ? text.length : N;
    if (text.chars != chars) {
      for (uint8_t i = 0; i < n; ++i) chars[i] = text.chars[i];
    }
    length = n;
  }
  void Assign(const char* literal) { Assign(View(literal)); }

  void Append(char ch) {
    if (length < N) chars[length++] = ch;
  }
  void Append(TextView text) {
    for (uint8_t i = 0; i < text.length && length < N; ++i) chars[length++] = text.chars[i];
  }
  void Append(const char* literal) { Append(View(literal)); }

  // Keeps the first n characters.
  void Truncate(uint8_t n) {
    if (n < length) length = n;
  }
  // Removes `count` characters starting at position `index` (0-based).
  void Delete(uint8_t index, uint8_t count) {
    if (index >= length) return;
    uint8_t tail = static_cast<uint8_t>(length - index);
    if (count > tail) count = tail;
    for (uint8_t i = index; i + count < length; ++i) chars[i] = chars[i + count];
    length = static_cast<uint8_t>(length - count);
  }
  char Last() const { return length ? chars[length - 1] : 0; }
};

// The default text of the kit: capacity 255.
typedef ShortString<255> Text;

template <uint8_t N>
inline ShortString<N> MakeText(TextView text) {
  ShortString<N> s;
  s.length = 0;
  s.Assign(text);
  return s;
}

inline bool TextEquals(TextView a, TextView b) {
  if (a.length != b.length) return false;
  for (uint8_t i = 0; i < a.length; ++i)
    if (a.chars[i] != b.chars[i]) return false;
  return true;
}

// Position of the first `ch` in the text, or -1.
int FindChar(TextView text, char ch);

// The characters from `index` on (0-based); empty when index is past the end.
inline TextView SubView(TextView text, uint8_t index, uint8_t count = 255) {
  if (index >= text.length) return TextView{text.chars, 0};
  uint8_t rest = static_cast<uint8_t>(text.length - index);
  return TextView{text.chars + index, count < rest ? count : rest};
}
