// Runs one of the built programs as its own process, the way a BBS starts it:
// arguments, an environment of the test's choosing, a working directory.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct ProgramRun {
  int exitCode = -1;   // the process's exit status; -1 when it did not exit normally (a signal,
                       // or a hang that the run's alarm ended after a minute)
  std::string output;  // standard output (the plain screen renderer's text)
};

// `program` is a name in the build's bin directory (e.g. "dropshim"). The
// environment is exactly `env` ("NAME=value" entries) plus
// GANTRY_SCREEN=plain unless `env` sets GANTRY_SCREEN itself.
ProgramRun RunBuiltProgram(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& env, const std::string& workingDir);
// The same with standard output a pipe whose reader has already gone away.
ProgramRun RunBuiltProgramWithOutputClosed(const std::string& program, const std::vector<std::string>& args,
                                           const std::vector<std::string>& env,
                                           const std::string& workingDir);
// The same, calling `whileRunning` with the program's process id once it
// has started (to signal it, say); the output is read after it returns.
ProgramRun RunBuiltProgramWhile(const std::string& program, const std::vector<std::string>& args,
                                const std::vector<std::string>& env, const std::string& workingDir,
                                const std::function<void(pid_t)>& whileRunning);
