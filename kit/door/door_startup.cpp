// A door's program: the kit's start-up, the door's main logic, and the end
// through the exit steps.
#include "gantry/door.h"
#include "kit/door/caller_charset.h"
#include "kit/door/door_log.h"
#include "kit/door/key_input.h"
#include "kit/door/session_clock.h"
#include "kit/door/status_line.h"
#include "kit/session/command_line.h"
#include "kit/session/dropfile_session.h"
#include "kit/session/line_argument.h"
#include "kit/session/startup.h"
#include "platform/runtime.h"

void DoorStartup() {
  KitInit();
  // Words that are no switch, and all after "--", are the door's own.
  ProgramArgumentsTaken = true;
  // -F<path>: the session comes from the BBS's DOOR32.SYS or DOOR.SYS in
  // place of the node files.
  TakeDropfileArgument();
  // -P<line>: the caller's line named on the command line.
  TakeLineArgument();
  // Command line, node files, port and carrier: it may end the program
  // (help screen, malformed argument, port failure, no carrier).
  KitStartup();
  // A line set to detect the caller's character set finds it out now,
  // before the door sends a character of its own.
  DetectCallerCharset();
  StartSessionClock();
  ResetKeyInput();
  StartStatusLine();
  StartDoorLog();
}

void ProgramMain() {
  DoorStartup();
  DoorMain();
  EndDoor(0);
}
