// DROPSHIM: writes the 52-line DOOR.SYS for a node from the BBS's node files.
#include "programs/dropshim/dropshim_run.h"

void ProgramMain() { RunDropshim(); }
