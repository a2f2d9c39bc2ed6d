// Writing DOOR.SYS into the current directory.
#pragma once

// Creates DOOR.SYS and writes its 52 lines from NodeRecord, NodeConfig and
// the session state; line 20 probes the caller's terminal for ANSI. Every
// step is checked: a failure is a run-time I/O error.
void WriteDoorSys();
