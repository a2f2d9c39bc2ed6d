// Pipe colour codes (|nn) and @X colour codes (@Xbf).
#pragma once
#include "kit/base/short_string.h"

// The ANSI colour digit of each PC colour number 0..7 ("04261537").
extern const char AnsiColourDigit[9];

Text AnsiForeground(uint8_t value);
Text AnsiBackground(uint8_t number, bool joined);
void ExpandPipeCodes(Text& text);
void ExpandXCodes(Text& text);
