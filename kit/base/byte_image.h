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
