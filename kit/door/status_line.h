// The status line: the local screen's last row shows the sysop who is on
// the call and how it stands; the door's output keeps to the rows above it
// on the local screen only (the caller's screen keeps every row).
#pragma once
#include "kit/base/short_string.h"

// Not shown, wanted, its first page: as a program starts.
void ResetStatusLine();
// At the door's start-up: the last row becomes the status line unless the
// session is quiet (-Q) or the door turned it off.
void StartStatusLine();
// While an input call waits: draws the line again when the minutes left
// have changed since it was drawn.
void UpdateStatusLine();
// Draws the line now (after a sysop key, or when a notice over it ends).
void DrawStatusLine();
// The other page: the caller's session, or the sysop keys.
void FlipStatusLinePage();
// Shows `text` on the status row in place of the line until the next
// DrawStatusLine (the name of a caller paging the sysop).
void ShowStatusNotice(TextView text);
