// The door's output calls, part of the door API (gantry/door.h), which the
// kit's output path defines and uses itself.
#pragma once
#include "gantry/text.h"

// SendLine(text) / SendText(text): carrier check, pipe codes (|07), @-macros
// (@USERNAME@) and @X codes (@X1F) expanded as CodeMode says, then to the
// caller and the local screen; SendLine adds CR LF. A C string is cut at 255
// characters.
void SendLine(TextView text);
void SendText(TextView text);
inline void SendLine(const char* text) { SendLine(View(text)); }
inline void SendText(const char* text) { SendText(View(text)); }
// CR LF.
void SendNewLine();
// The colour as an ANSI sequence (nothing when ANSI is off): foreground 0 to
// 15 (plus kBlink), background 0 to 7.
void SetColour(uint8_t foreground, uint8_t background);
// Clears the caller's screen and the local one, the cursor to the top left:
// ESC[2J ESC[H to a caller with ANSI, a form feed (12) to one without.
void ClearScreen();

// The expansions SendLine and SendText apply; kCodeModeAll at start. Any
// value other than these expands nothing, as kCodeModeNone.
enum : uint8_t {
  kCodeModeNone = 0,
  kCodeModePipe = 1,    // pipe codes only
  kCodeModeMacros = 2,  // @-macros only
  kCodeModeX = 3,       // @X codes only
  kCodeModeAll = 4,     // all three: pipe codes, then macros, then @X codes
};
extern uint8_t CodeMode;
