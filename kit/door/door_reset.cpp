// The door layer's state lives in key input and the session clock; each
// resets its own.
#include "kit/door/door_reset.h"

#include "kit/door/key_input.h"
#include "kit/door/session_clock.h"

void ResetDoor() {
  ResetKeyInput();
  ResetSessionClock();
}
