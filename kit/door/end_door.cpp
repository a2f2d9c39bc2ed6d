// A door's own end, apart from its program entry: the input calls end the
// session through it, in a test's program as much as in a door's.
#include "gantry/door.h"
#include "platform/runtime.h"

void EndDoor(uint16_t exitCode) { platform::Halt(exitCode); }
