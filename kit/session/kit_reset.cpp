// The kit's state lives in its subsystems; each resets its own, and this
// calls every one of them.
#include "kit/session/kit_reset.h"

#include "kit/base/session_state.h"
#include "kit/comm/driver_table.h"
#include "kit/console/local_console.h"
#include "kit/output/byte_output.h"
#include "kit/output/conference.h"
#include "kit/output/output_path.h"
#include "kit/session/command_line.h"
#include "kit/session/dropfile_session.h"
#include "kit/session/line_argument.h"
#include "kit/session/node_files.h"
#include "kit/session/port_startup.h"
#include "kit/session/startup.h"
#include "kit/session/startup_failure.h"

void ResetKit() {
  ResetComm();
  ConsoleReset();
  ResetByteOutput();
  ResetConference();
  ResetOutputPath();
  ResetSessionState();
  ResetNodeFiles();
  ResetCommandLine();
  ResetDropfileSession();
  ResetLineArgument();
  ResetPortStartup();
  ResetStartup();
  ResetStartupFailure();
}
