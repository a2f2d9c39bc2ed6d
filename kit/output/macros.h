// @-macros: the caller's and the board's details filled into a text.
#pragma once
#include "kit/base/short_string.h"

// A macro value is never searched again, so the expansion of one text ends.
// As a second guard it still stops after this many replacements in one text
// and leaves the rest as it stands. A text of 255 characters holds at most 51
// macros (@UPS@ is the shortest), so no text of its own reaches the bound.
enum : uint16_t { kMaxMacroReplacements = 64 };

void ExpandMacros(Text& text);
