/*
 * Runs the conversion as one straight sequence, with the file claimed before the kit's start-up
 * gets a chance to end the program.
 */
#include "programs/dropinfo/dropinfo_run.h"

#include "kit/session/startup.h"
#include "platform/runtime.h"
#include "programs/common/dropfile_writer.h"
#include "programs/common/missing_node_file.h"
#include "programs/dropinfo/dorinfo_def.h"

void RunDropinfo() {
  ClaimDropfile("DORINFO.DEF");
  KitInit();
  KitStartup();
  StopUnlessNodeFilesRead("PcEdoor.Da0 to Dorinfo.def ver 1.0");
  WriteDorinfoDef();
  platform::Halt(0);
}
