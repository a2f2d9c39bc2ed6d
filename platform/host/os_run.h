// What the host's run time takes from the operating system: the jump back
// to the loop that runs the exit chain, the trap for a division by zero, the
// process environment. Each operating system implements these
// (platform/host/linux/, platform/host/windows/).
#pragma once
#include <cstdint>

namespace platform {
namespace host {

// Sets up the operating system's side of a run: a division by zero calls
// `onDivision` with the faulting instruction's address (which ends the run
// and does not return), and a write past a file-size limit stays an I/O
// error of the run, never its end. OsRunEnd puts back what was there.
void OsRunBegin(void (*onDivision)(const void* address));
void OsRunEnd();

// Calls `step(context)`, and calls it again each time OsJumpBack is called
// from inside it, until it returns normally. Kit code keeps no state that
// needs unwinding, so nothing between the jump and its target is unwound.
void OsRunJumpingBack(void (*step)(void* context), void* context);
// Whether an OsRunJumpingBack is under way, and the jump to it.
bool OsJumpTargetSet();
[[noreturn]] void OsJumpBack();

// The process environment, "NAME=value" entries ended by a null.
const char* const* OsEnvironment();

}  // namespace host
}  // namespace platform
