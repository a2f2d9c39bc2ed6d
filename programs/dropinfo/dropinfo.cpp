// DROPINFO: writes the 12-line DORINFO.DEF for a node from the BBS's node files.
#include "programs/dropinfo/dropinfo_run.h"

void ProgramMain() { RunDropinfo(); }
