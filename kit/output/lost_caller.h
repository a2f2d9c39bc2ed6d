// The end of a session whose caller is gone.
#pragma once

// Writes "No carrier..." as one line to the program's standard output (not
// through the terminal interpreter) and halts with exit code 99; the exit
// steps write the node files back as at any other end.
[[noreturn]] void EndForLostCaller();
