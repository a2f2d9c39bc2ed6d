// The line a door names on its command line, taken at start-up and put
// behind the session's port when the port opens.
#include "kit/session/line_argument.h"

#include "kit/session/command_line.h"
#include "kit/session/port_startup.h"
#include "kit/session/startup_failure.h"
#include "platform/caller_line.h"
#include "platform/runtime.h"

Text LineArgument = {0, {}};

namespace {

bool AttachLineArgument(uint8_t port) {
  if (platform::AttachNamedLine(port, LineArgument.chars, LineArgument.length)) return true;
  // A report under way stays on the local screen: the line is not there.
  if (StartupStopping()) return false;
  // The line the door was given is not there: nobody to tell but the screen.
  StopStartup(View("The line -P names cannot be opened:"), LineArgument, kNoReportPort);
}

}  // namespace

void TakeLineArgument() {
  DoorLineSwitchHelpLine = " -P  Caller's line switch (stdio, tcp:HOST:PORT, fd:N, ...)";
  uint16_t length = 0;
  if (!FindSwitchValue('P', LineArgument.chars, LineArgument.Capacity(), &length) || length == 0) return;
  LineArgument.length = static_cast<uint8_t>(length);
  SessionLineAttacher = AttachLineArgument;
}

void ResetLineArgument() { LineArgument.Clear(); }
