// Single bytes to the caller's port, and clearing both screens.
#pragma once
#include "gantry/output.h"
#include "kit/base/short_string.h"

// What ClearScreen sends a caller with ANSI.
extern ShortString<11> ClearScreenSequence;
// ClearScreenSequence back to its program-start value, ESC[2J ESC[H.
void ResetByteOutput();

// A byte to the caller's port, waiting while it is full; a port that has no
// room for a minute has lost its caller.
void SendByte(uint8_t ch);
// Bytes to the caller's port as they stand, in order, as SendByte sends
// each, many at once where the port takes them so.
void SendBytes(const uint8_t* bytes, uint16_t count);
