// Host-only view of the DOS file services: how DOS names land on the host's
// file system, and the handle table, for tests and tools.
//
// Drive letters: "X:" at the start of a name stands for the host directory
// named by the process environment variable GANTRY_DRIVE_X (for example
// GANTRY_DRIVE_C=/srv/bbs makes "C:\BBS\X" the host path /srv/bbs/BBS/X and
// "C:X" the path /srv/bbs/X; there is no current directory per drive). The
// setting is read from the host process, not from the environment a program
// is given by RunProgram: the drive table belongs to the machine.
#pragma once
#include <string>

namespace platform {
namespace host {

// Closes every handle the DOS file services hold open, releasing their
// sharing locks; a test calls it so no handle outlives the test.
void CloseAllHostFiles();

// How many times DosCreate, DosCreateNew and DosOpen were called in this process, whatever
// their outcome: tests count a reader's attempts with it.
unsigned long DosOpenCalls();

// Called at the start of every DosCreate, DosCreateNew and DosOpen, before
// the name is looked at: a test acts there as another program on the same
// files, in the moment between two of the kit's calls. Null: no hook.
typedef void (*OpeningCallHook)(void* context);
void SetOpeningCallHook(OpeningCallHook hook, void* context);

// Number of DOS handles now open.
int OpenHostFileCount();

// The host path that a DOS name resolves to, with each directory and the
// file looked up without regard to case. A last component that matches
// nothing is kept as given (the path a create would make). Returns the DOS
// error (2 or 3) when the name cannot be resolved, else 0.
int ResolveDosName(const std::string& dosName, std::string* hostPath);

}  // namespace host
}  // namespace platform
