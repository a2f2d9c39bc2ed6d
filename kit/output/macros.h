// @-macros: the caller's and the board's details filled into a text.
#pragma once
#include "kit/base/short_string.h"

// A macro value may contain a macro again (a caller named @USERNAME@), and
// the search starts again at the beginning after every replacement, so such a
// value would be expanded for ever. The expansion therefore stops after this
// many replacements in one text and leaves the rest as it stands. A text of
// 255 characters holds at most 51 macros of its own (@UPS@ is the shortest),
// so only values that bring in macros of their own come near the bound.
enum : uint16_t { kMaxMacroReplacements = 64 };

void ExpandMacros(Text& text);
