// The signals that end a run on the host, as the host's part of the run
// time: SIGHUP (whoever started the program says the caller has hung up),
// SIGINT and SIGTERM (the program is told to stop, as Ctrl-Break tells it on
// DOS). The handler only records the signal and wakes the machine's waits;
// the program ends at the next point where the platform may end it, through
// its exit steps like any other end.
#pragma once

namespace platform {
namespace host {

// Where the platform may end the program for a recorded signal: inside the
// machine's waits and at the DOS file calls. It ends it only while the main
// logic runs with interrupts enabled and no device is being caught up (so no
// kit code is in the middle of an update it shares with an interrupt
// handler); a SIGHUP through the hang-up hook (the kit's lost caller), the
// others with exit code 255. Once the exit steps run, signals end nothing:
// the steps (the node files' write-back among them) finish, each once, and
// the run keeps its exit code.
void ActOnEndSignal();

// What each operating system's ActOnEndSignal shares: whether a recorded
// signal may end the run here, and the end itself (a hang-up through the
// hang-up hook, then exit code 255).
bool RunMayEndHere();
[[noreturn]] void EndRunForSignal(bool hangUp);

// Drops a signal recorded while the exit steps ran, at the end of a run.
void ForgetEndSignal();

// Whether a SIGHUP has come in this run, acted on or not: the caller on the
// program's standard streams is gone from then on.
bool HangupSignalled();

// The descriptor a wait polls to be woken by a signal (-1 when no handler
// is installed), and the reset of it after such a wait.
int EndSignalDescriptor();
void DrainEndSignalDescriptor();

}  // namespace host
}  // namespace platform
