// Puts the kit's state back to its program-start values. The host runs many
// programs in one test process, and RunProgram starts only the run time
// afresh: a test calls this first so no run sees the last one's node images,
// flags, port, driver table or display settings.
#pragma once

namespace session_reset {

// Every subsystem's state through the kit's own reset (ResetKit) and the
// door layer's (ResetDoor); session_reset_test shows they give a fresh
// program's values.
void ResetSessionState();

}  // namespace session_reset
