// Reading fields out of byte images of the BBS's binary records. Records are
// kept as their exact bytes, so everything the kit does not interpret goes
// back to the file unchanged; these accessors read little-endian numbers and
// length-prefixed strings at fixed offsets and never look outside the image.
#pragma once
#include "kit/base/short_string.h"

inline uint8_t ImageU8(const uint8_t* image, uint16_t offset) { return image[offset]; }

inline uint16_t ImageU16(const uint8_t* image, uint16_t offset) {
  return static_cast<uint16_t>(image[offset] | (image[offset + 1] << 8));
}

inline int16_t ImageS16(const uint8_t* image, uint16_t offset) {
  return static_cast<int16_t>(ImageU16(image, offset));
}

inline int32_t ImageS32(const uint8_t* image, uint16_t offset) {
  uint32_t v = static_cast<uint32_t>(image[offset]) | (static_cast<uint32_t>(image[offset + 1]) << 8) |
               (static_cast<uint32_t>(image[offset + 2]) << 16) |
               (static_cast<uint32_t>(image[offset + 3]) << 24);
  return static_cast<int32_t>(v);
}

// A string field of `capacity` characters at `offset`: its length byte is cut
// at the capacity, so a damaged length never reaches past the field.
inline TextView ImageString(const uint8_t* image, uint16_t offset, uint8_t capacity) {
  uint8_t length = image[offset];
  if (length > capacity) length = capacity;
  return TextView{reinterpret_cast<const char*>(image + offset + 1), length};
}

// Stores a text into a string field, cut at the capacity; bytes of the field
// past the new length are left as they were.
inline void SetImageString(uint8_t* image, uint16_t offset, uint8_t capacity, TextView text) {
  uint8_t n = text.length < capacity ? text.length : capacity;
  for (uint8_t i = 0; i < n; ++i) image[offset + 1 + i] = static_cast<uint8_t>(text.chars[i]);
  image[offset] = n;
}

// Stores little-endian numbers, as ImageU16 and ImageS32 read them.
inline void SetImageU16(uint8_t* image, uint16_t offset, uint16_t value) {
  image[offset] = static_cast<uint8_t>(value);
  image[offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline void SetImageS32(uint8_t* image, uint16_t offset, int32_t value) {
  uint32_t bits = static_cast<uint32_t>(value);
  for (uint8_t i = 0; i < 4; ++i) image[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

// Zeroes a whole image: a fill the compiler hands to memset, which on DOS
// stores four bytes a step (the node configuration's image alone is 15 KB).
inline void ClearImage(uint8_t* image, uint16_t size) { __builtin_memset(image, 0, size); }

// What a field of a record holds.
enum class FieldType : uint8_t {
  U8,
  U16,
  S16,
  S32,
  Flag,    // one byte, true when non-zero
  String,  // a length byte and `Capacity` characters
  Date,    // a string of capacity 8 holding MM?DD?YY
};

// One field of a record: its name, where it lies and what it holds. An
// array of strings (the same field again and again) is one field of
// `Count` entries, `Stride` bytes apart. The layout headers describe each
// record as a table of these; the accessors, the macros and the sysop tool
// all read that one table.
struct ImageField {
  const char* Name;
  uint16_t Offset;
  FieldType Type;
  uint8_t Capacity;  // strings and dates only
  uint8_t Count;     // entries of an array, 1 for a single field
  uint8_t Stride;    // bytes from one entry to the next (arrays only)
};

constexpr ImageField NumberField(const char* name, uint16_t offset, FieldType type) {
  return ImageField{name, offset, type, 0, 1, 0};
}
constexpr ImageField StringField(const char* name, uint16_t offset, uint8_t capacity) {
  return ImageField{name, offset, FieldType::String, capacity, 1, 0};
}
constexpr ImageField DateField(const char* name, uint16_t offset) {
  return ImageField{name, offset, FieldType::Date, 8, 1, 0};
}
constexpr ImageField StringArrayField(const char* name, uint16_t offset, uint8_t capacity, uint8_t count,
                                      uint8_t stride) {
  return ImageField{name, offset, FieldType::String, capacity, count, stride};
}

// Bytes one entry of a field takes in the record (a string's length byte too).
constexpr uint16_t FieldWidth(const ImageField& field) {
  switch (field.Type) {
    case FieldType::U8:
    case FieldType::Flag:
      return 1;
    case FieldType::U16:
    case FieldType::S16:
      return 2;
    case FieldType::S32:
      return 4;
    case FieldType::String:
    case FieldType::Date:
      return static_cast<uint16_t>(1u + field.Capacity);
  }
  return 1;
}

// True when the fields lie in ascending order, none overlapping the next,
// all inside a record of `recordSize` bytes: the layout headers check their
// tables with it at compile time.
template <size_t N>
constexpr bool FieldsInOrder(const ImageField (&fields)[N], uint16_t recordSize) {
  uint32_t free = 0;  // the first byte no earlier field takes
  for (size_t i = 0; i < N; ++i) {
    const ImageField& f = fields[i];
    if (f.Count == 0 || (f.Count > 1 && f.Stride < FieldWidth(f))) return false;
    if (f.Offset < free) return false;
    uint32_t step = f.Count > 1 ? f.Stride : FieldWidth(f);
    free = f.Offset + (f.Count - 1u) * step + FieldWidth(f);
    if (free > recordSize) return false;
  }
  return true;
}

// The value of the single field `F` in an image, of the type its kind
// gives: a text for strings and dates, true or false for a flag, else the
// number.
template <const ImageField& F>
auto ImageValue(const uint8_t* image) {
  static_assert(F.Count == 1, "an array is read entry by entry");
  if constexpr (F.Type == FieldType::String || F.Type == FieldType::Date)
    return ImageString(image, F.Offset, F.Capacity);
  else if constexpr (F.Type == FieldType::Flag)
    return image[F.Offset] != 0;
  else if constexpr (F.Type == FieldType::U8)
    return ImageU8(image, F.Offset);
  else if constexpr (F.Type == FieldType::U16)
    return ImageU16(image, F.Offset);
  else if constexpr (F.Type == FieldType::S16)
    return ImageS16(image, F.Offset);
  else
    return ImageS32(image, F.Offset);
}

// Where a single field lies and what it holds, without its name: what a
// table of fields needs at run time, so a program carries no field names.
struct FieldPlace {
  uint16_t Offset;
  FieldType Type;
  uint8_t Capacity;  // strings and dates only
};

constexpr FieldPlace PlaceOf(const ImageField& field) {
  return FieldPlace{field.Offset, field.Type, field.Capacity};
}

constexpr bool IsTextField(FieldType type) { return type == FieldType::String || type == FieldType::Date; }

// A number field of any width as a 32-bit value (a flag as 0 or its byte).
inline int32_t ImageNumber(const uint8_t* image, const FieldPlace& field) {
  switch (field.Type) {
    case FieldType::U16:
      return ImageU16(image, field.Offset);
    case FieldType::S16:
      return ImageS16(image, field.Offset);
    case FieldType::S32:
      return ImageS32(image, field.Offset);
    default:
      return ImageU8(image, field.Offset);
  }
}

// Entry `index` (from 0) of the string array `F`; an index past the array
// gives an empty text instead of a read outside it.
template <const ImageField& F>
TextView ImageEntry(const uint8_t* image, uint16_t index) {
  static_assert(F.Type == FieldType::String, "an array of strings");
  if (index >= F.Count) return TextView{"", 0};
  return ImageString(image, static_cast<uint16_t>(F.Offset + F.Stride * index), F.Capacity);
}
