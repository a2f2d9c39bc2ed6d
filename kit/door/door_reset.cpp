// The door layer's state lives in key input, the session clock, the status
// line and the sysop keys; each resets its own.
#include "kit/door/door_reset.h"

#include "kit/door/door_log.h"
#include "kit/door/key_input.h"
#include "kit/door/session_clock.h"
#include "kit/door/status_line.h"
#include "kit/door/sysop_keys.h"

void ResetDoor() {
  ResetKeyInput();
  ResetDoorLog();
  ResetSessionClock();
  ResetStatusLine();
  ResetSysopKeys();
}
