// Host-only entry to the run time: runs a program's main logic the way the
// DOS start-up code does, for the programs' process entry and for tests.
#pragma once
#include "platform/runtime.h"

namespace platform {
namespace host {

// Runs `mainLogic` with the given arguments and environment (null: the
// process environment), then the exit chain, and returns the exit code the
// process would end with (ExitCode; 0..65535 as the run time holds it, the
// process itself keeps the low 8 bits). The run time's state (exit chain,
// ExitCode, ErrorAddress, I/O result, file mode, heap hook) starts fresh at
// each call; the kit's own globals do not. A division by zero inside
// mainLogic or an exit step becomes run-time error 200.
int RunProgram(void (*mainLogic)(), int argc, const char* const* argv, const char* const* envp = nullptr);

// Whether the main logic of a RunProgram is running (its exit chain has not
// begun).
bool MainLogicRunning();

// SIGHUP, SIGINT and SIGTERM end the run through its exit steps (see
// end_signals.h): installed by a program's process entry before anything
// else, so a signal at start-up already counts; a test may install and
// remove them around its runs.
void InstallEndSignalHandlers();
void RemoveEndSignalHandlers();

// Limits the heap to `bytes` more bytes from now on (tests of exhaustion);
// a negative value removes the limit.
void SetHeapLimit(long bytes);

}  // namespace host
}  // namespace platform
