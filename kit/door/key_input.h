// Key input's state between calls, for the door's start-up.
#pragma once

// No key held back, no Enter half received.
void ResetKeyInput();
// As GetKey, but gives kNoKey as soon as the session shows a warning, so an
// input call can draw its line again below it at once.
int GetKeyOrNotice();
