// Key input's state between calls, for the door's start-up.
#pragma once

// No key held back, no Enter half received.
void ResetKeyInput();
// As GetKey, but gives kNoKey as soon as the session shows a warning, so an
// input call can draw its line again below it at once.
int GetKeyOrNotice();
// For loops that tell the sides apart (the sysop's chat): the next key of
// the local keyboard, or of the caller's line, as it stands (no sysop key
// taken, no session check), kNoKey when none is complete.
int NextLocalKey();
int NextCallerKey();
// Waits for the machine's next event (a byte on the line, a key, the tick).
void IdleForInput();
