// The output path: every text for the caller goes through carrier check,
// code expansion, the port and the local screen.
#pragma once
#include "gantry/output.h"
#include "kit/base/short_string.h"

// CodeMode (gantry/output.h) back to its program-start value, all three expansions.
void ResetOutputPath();

// As SendLine and SendText, but with no expansion whatever CodeMode is:
// for text that must reach the screens as it stands ("@" and "|" are legal
// in DOS names, and a caller's text must never steer the kit).
void SendLineAsItStands(TextView text);
void SendTextAsItStands(TextView text);
// Whether a local key or a received byte waits, and throwing them away:
// for the ANSI probe, before a door's key input starts.
bool InputWaiting();
void DiscardInput();
bool DetectAnsi();
