// Pipe colour codes (|nn) and @X colour codes (@Xbf).
#pragma once
#include "kit/console/short_string.h"

Text AnsiForeground(uint8_t value);
Text AnsiBackground(uint8_t number, bool joined);
void ExpandPipeCodes(Text& text);
void ExpandXCodes(Text& text);
