#include "support/session_reset.h"

#include "kit/session/kit_reset.h"

namespace session_reset {

void ResetSessionState() { ResetKit(); }

}  // namespace session_reset
