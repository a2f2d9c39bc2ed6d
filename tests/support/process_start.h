// Starts a built program as its own process with the descriptors a BBS
// would give it: standard input, output and error of the test's choosing,
// and further descriptors it inherits (a caller's socket). The test goes on
// while the program runs and collects its exit code at the end.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

struct StartedProgram {
  pid_t pid = -1;
};

struct ProgramStreams {
  int input = -1;              // -1: /dev/null
  int output = -1;             // -1: /dev/null
  int errors = -1;             // -1: the test's own standard error
  std::vector<int> inherited;  // kept open, under the same numbers
  // A session of its own with its standard input (a terminal) as the
  // controlling terminal, as a BBS starts a door on a pty: closing the pty's
  // other side then sends it a hang-up signal.
  bool controllingTerminal = false;
};

// `program` is a name in the build's bin directory. The environment is
// exactly `env`. The process is ended by an alarm after a minute, so a hang
// fails the test instead of stopping it.
StartedProgram StartBuiltProgram(const std::string& program, const std::vector<std::string>& args,
                                 const std::vector<std::string>& env, const std::string& workingDir,
                                 const ProgramStreams& streams);
// The same for the program at `path` (Wine's loader with a Windows program,
// say).
StartedProgram StartProgramAt(const std::string& path, const std::vector<std::string>& args,
                              const std::vector<std::string>& env, const std::string& workingDir,
                              const ProgramStreams& streams);
// Waits for the end; the exit code, or -1 when it did not exit normally.
int WaitForProgram(StartedProgram& program);
// Waits at most `milliseconds` for the end: false when the program still
// runs then (it is left running), else true with the exit code in `code`.
bool WaitForProgramWithin(StartedProgram& program, int milliseconds, int* code);
