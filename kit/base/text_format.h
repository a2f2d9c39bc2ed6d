// printf-style formatting without the C library, for SendFormat: the
// format's own text and what the arguments put in come out as separate
// pieces, so the output path can expand codes in the one and never in the
// other.
//
// Conversions: %d %i (int), %u %x %X (unsigned int), %ld %li %lu %lx %lX
// (long, unsigned long), %c (a character), %s (a C string; null shows
// nothing), %v (a TextView), %%. Flags "-" (left-justified) and "0" (zeros
// in front of a number), a width (255 at most; more counts as 255) and, for
// %s and %v, a precision (the most characters shown). A "%" that starts
// none of these is format text as it stands.
#pragma once
#include "kit/base/short_string.h"

enum class FormatArgumentKind : uint8_t { kInt, kUnsigned, kLong, kUnsignedLong, kChar, kString, kView };

// One argument, fetched in the kind a conversion asks for.
struct FormatArgument {
  long Signed;             // kInt, kLong, kChar
  unsigned long Unsigned;  // kUnsigned, kUnsignedLong
  const char* String;      // kString
  TextView View;           // kView
};

struct FormatCalls {
  // The next argument, as the conversion's kind.
  FormatArgument (*NextArgument)(FormatArgumentKind kind, void* context);
  // Pieces of the format's own text, in order, up to 255 characters each.
  void (*FormatText)(TextView text, void* context);
  // Pieces of a conversion's output (padding included).
  void (*ArgumentText)(TextView text, void* context);
  void* context;
};

const uint8_t kMaxFormatWidth = 255;

void FormatPieces(const char* format, const FormatCalls& calls);
