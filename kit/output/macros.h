// @-macros: the caller's and the board's details filled into a text.
#pragma once
#include "kit/console/short_string.h"

// A macro value may contain a macro again (a caller named @USERNAME@); the
// expansion stops after this many replacements in one text.
enum : uint16_t { kMaxMacroReplacements = 64 };

void ExpandMacros(Text& text);
