// The output path: every text for the caller goes through carrier check,
// code expansion, the port and the local screen.
#pragma once
#include "kit/base/short_string.h"

// Expansions applied by SendLine and SendText: 1 pipe codes, 2 @-macros,
// 3 @X codes, 4 all three, any other value none.
extern uint8_t CodeMode;
// CodeMode back to its program-start value, all three expansions.
void ResetOutputPath();

void SendLine(TextView text);
void SendText(TextView text);
// The same for a C string, cut at 255 characters.
inline void SendLine(const char* text) { SendLine(View(text)); }
inline void SendText(const char* text) { SendText(View(text)); }
// As SendLine and SendText, but with no expansion whatever CodeMode is:
// for text that must reach the screens as it stands ("@" and "|" are legal
// in DOS names, and a caller's text must never steer the kit).
void SendLineAsItStands(TextView text);
void SendTextAsItStands(TextView text);
void SendNewLine();
void SetColour(uint8_t foreground, uint8_t background);
bool InputWaiting();
void DiscardInput();
uint8_t ReadLocalKey();
bool DetectAnsi();
