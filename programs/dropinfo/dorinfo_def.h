// Writing DORINFO.DEF into the current directory.
#pragma once

// Creates DORINFO.DEF and writes its 12 lines from NodeRecord, NodeConfig and
// the session state; nothing is sent to the caller. Every step is checked: a
// failure is a run-time I/O error.
void WriteDorinfoDef();
