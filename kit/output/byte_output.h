// Single bytes to the caller's port, and clearing both screens.
#pragma once
#include "gantry/output.h"
#include "kit/base/short_string.h"

// What ClearScreen sends a caller with ANSI.
extern ShortString<11> ClearScreenSequence;
// ClearScreenSequence back to its program-start value, ESC[2J ESC[H.
void ResetByteOutput();

void SendByte(uint8_t ch);
