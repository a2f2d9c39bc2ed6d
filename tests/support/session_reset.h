// Puts the kit's session state back to its program-start values. The host
// runs many programs in one test process, and RunProgram starts only the run
// time afresh: a test calls this first so no run sees the last one's node
// images, flags or display settings.
#pragma once

namespace session_reset {

// Session flags and values, both node images (all zero), the argument
// buffer and the kit's display-colour settings, through the kit's own reset
// functions (session_reset_test shows they give a fresh program's values).
void ResetSessionState();

}  // namespace session_reset
