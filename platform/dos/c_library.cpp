// The few C library functions the compiler calls on its own for copies,
// fills and comparisons, and memchr, which the kit's text search asks for. DS = ES always, so the string
// instructions work on the data segment directly. Built without the compiler's own memcpy patterns, so none
// of these calls itself. Copies and fills go four bytes a step, then the last one to three bytes: a string
// step costs the same at any width, so a byte-wide one would take four times as long.
#include "platform/types.h"

extern "C" {

void* memcpy(void* destination, const void* source, size_t count) {
  void* d = destination;
  size_t bytes = count & 3;
  count >>= 2;
  __asm__ __volatile__("rep movsl\n\tmovw %w3, %%cx\n\trep movsb"
                       : "+D"(d), "+S"(source), "+c"(count)
                       : "r"(bytes)
                       : "memory");
  return destination;
}

void* memmove(void* destination, const void* source, size_t count) {
  unsigned char* d = static_cast<unsigned char*>(destination);
  const unsigned char* s = static_cast<const unsigned char*>(source);
  if (d <= s || d >= s + count) return memcpy(destination, source, count);
  // Overlapping with the destination above: copy from the end down.
  d += count - 1;
  s += count - 1;
  __asm__ __volatile__("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(count) : : "memory");
  return destination;
}

void* memset(void* destination, int value, size_t count) {
  void* d = destination;
  size_t bytes = count & 3;
  count >>= 2;
  uint32_t pattern = static_cast<uint8_t>(value) * 0x01010101u;
  __asm__ __volatile__("rep stosl\n\tmovw %w3, %%cx\n\trep stosb"
                       : "+D"(d), "+c"(count), "+a"(pattern)
                       : "r"(bytes)
                       : "memory");
  return destination;
}

int memcmp(const void* a, const void* b, size_t count) {
  const unsigned char* x = static_cast<const unsigned char*>(a);
  const unsigned char* y = static_cast<const unsigned char*>(b);
  for (size_t i = 0; i < count; ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

// The text search asks for it: a string scan.
void* memchr(const void* source, int value, size_t count) {
  if (count == 0) return nullptr;
  const unsigned char* p = static_cast<const unsigned char*>(source);
  bool found;
  __asm__("repne scasb"
          : "+D"(p), "+c"(count), "=@ccz"(found)
          : "a"(static_cast<unsigned char>(value))
          : "memory");
  return found ? const_cast<unsigned char*>(p - 1) : nullptr;
}

size_t strlen(const char* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

}  // extern "C"
