// Key input's state between calls, for the door's start-up.
#pragma once

// No key held back, no Enter half received.
void ResetKeyInput();
