/*
 * Produces DOOR.SYS in a fixed order of steps, so the finished file is already closed when the
 * final halt comes.
 */
#include "programs/dropshim/dropshim_run.h"

#include "kit/session/startup.h"
#include "platform/runtime.h"
#include "programs/common/dropfile_writer.h"
#include "programs/common/missing_node_file.h"
#include "programs/dropshim/door_sys.h"

void RunDropshim() {
  ClaimDropfile("DOOR.SYS");
  KitInit();
  KitStartup();
  StopUnlessNodeFilesRead("PcEdoor.Da0 to Door.Sys ver 1.0");
  WriteDoorSys();
  platform::Halt(0);
}
