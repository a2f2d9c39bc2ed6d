#include "support/program_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <functional>

#include "support/process_start.h"

namespace {

// The program started as process_start starts every program (path,
// arguments, environment, alarm), its standard output a pipe read here to
// the end; standard input is /dev/null.
ProgramRun Start(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& env, const std::string& workingDir, bool outputClosed,
                 const std::function<void(pid_t)>& whileRunning = nullptr) {
  ProgramRun run;
  std::vector<std::string> environment = env;
  bool screenSet = false;
  for (const std::string& entry : env) screenSet |= entry.rfind("GANTRY_SCREEN=", 0) == 0;
  if (!screenSet) environment.push_back("GANTRY_SCREEN=plain");

  // Close-on-exec, so that programs started at the same time from other
  // threads do not hold this run's output open.
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return run;
  // The reader that has gone away: nobody holds the pipe's read end.
  if (outputClosed) close(pipeFds[0]);
  ProgramStreams streams;
  streams.output = pipeFds[1];
  StartedProgram started = StartBuiltProgram(program, args, environment, workingDir, streams);
  close(pipeFds[1]);
  if (started.pid > 0 && whileRunning) whileRunning(started.pid);
  if (!outputClosed) {
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
      run.output.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
  }
  run.exitCode = WaitForProgram(started);
  return run;
}

}  // namespace

ProgramRun RunBuiltProgram(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& env, const std::string& workingDir) {
  return Start(program, args, env, workingDir, false);
}

ProgramRun RunBuiltProgramWithOutputClosed(const std::string& program, const std::vector<std::string>& args,
                                           const std::vector<std::string>& env,
                                           const std::string& workingDir) {
  return Start(program, args, env, workingDir, true);
}

ProgramRun RunBuiltProgramWhile(const std::string& program, const std::vector<std::string>& args,
                                const std::vector<std::string>& env, const std::string& workingDir,
                                const std::function<void(pid_t)>& whileRunning) {
  return Start(program, args, env, workingDir, false, whileRunning);
}
