#include "support/session_reset.h"

#include "kit/session/command_line.h"
#include "kit/session/dropfile_session.h"
#include "kit/session/node_files.h"
#include "kit/session/session_state.h"
#include "kit/session/startup.h"

namespace session_reset {

void ResetSessionState() {
  ::ResetSessionState();
  ResetNodeFiles();
  ResetCommandLine();
  ResetDropfileSession();
  ResetDisplayColours();
}

}  // namespace session_reset
