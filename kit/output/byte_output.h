// Single bytes to the caller's port, and clearing both screens.
#pragma once
#include "kit/base/short_string.h"

extern ShortString<11> ClearScreenSequence;
// ClearScreenSequence back to its program-start value, ESC[2J.
void ResetByteOutput();

void SendByte(uint8_t ch);
void ClearScreen();
