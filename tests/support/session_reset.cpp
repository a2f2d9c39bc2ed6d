#include "support/session_reset.h"

#include "kit/session/command_line.h"
#include "kit/session/node_files.h"
#include "kit/base/session_state.h"
#include "kit/session/startup.h"

namespace session_reset {

void ResetSessionState() {
  ::ResetSessionState();
  ResetNodeFiles();
  ResetCommandLine();
  ResetDisplayColours();
}

}  // namespace session_reset
