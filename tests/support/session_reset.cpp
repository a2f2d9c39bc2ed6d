/*
 * Resets the kit's state first, then the door layer's.
 */
#include "support/session_reset.h"

#include "kit/door/door_reset.h"
#include "kit/session/kit_reset.h"

namespace session_reset {

void ResetSessionState() {
  ResetKit();
  ResetDoor();
}

}  // namespace session_reset
