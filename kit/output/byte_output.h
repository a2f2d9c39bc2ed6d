// Single bytes to the caller's port, and clearing both screens.
#pragma once
#include "kit/base/short_string.h"

extern ShortString<11> ClearScreenSequence;

void SendByte(uint8_t ch);
void ClearScreen();
