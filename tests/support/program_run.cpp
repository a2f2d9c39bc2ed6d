/*
 * Runs a built program to its end and returns its exit code and standard output. The public
 * functions differ only in what they pass to Start, which forks the program with its output on a
 * pipe, lets an optional callback act on the pid, reads to end of file and then reaps the child.
 * Reading comes before waiting because a program that fills the pipe blocks until someone reads.
 */
#include "support/program_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#ifndef GANTRY_BIN_DIR
#define GANTRY_BIN_DIR "build/bin"
#endif

namespace {

// A program that hangs is ended by this alarm, so the test fails instead of
// waiting for ever; no passing run comes near it.
const unsigned kHangAlarmSeconds = 60;

ProgramRun Start(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& env, const std::string& workingDir, bool outputClosed,
                 const std::function<void(pid_t)>& whileRunning = nullptr) {
  ProgramRun run;
  std::string path = std::string(GANTRY_BIN_DIR) + "/" + program;
  const char* binDir = std::getenv("GANTRY_TEST_BIN_DIR");
  if (binDir != nullptr) path = std::string(binDir) + "/" + program;

  std::vector<std::string> environment = env;
  bool screenSet = false;
  // rfind at position 0 is a prefix test: "GANTRY_SCREEN=none" matches, while
  // "GANTRY_SCREEN_DUMP=x" does not, because the '=' is part of the prefix.
  for (const std::string& entry : env) screenSet |= entry.rfind("GANTRY_SCREEN=", 0) == 0;
  if (!screenSet) environment.push_back("GANTRY_SCREEN=plain");

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  // Close-on-exec, so that programs started at the same time from other
  // threads do not hold this run's output open.
  int pipeFds[2];
  // Without a pipe nothing is started, and the caller sees exit code -1 and empty output.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return run;
  // The reader that has gone away: nobody holds the pipe's read end.
  if (outputClosed) close(pipeFds[0]);
  pid_t pid = fork();
  if (pid == 0) {
    alarm(kHangAlarmSeconds);
    dup2(pipeFds[1], 1);
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    // With outputClosed the read end was already closed before the fork.
    if (!outputClosed) close(pipeFds[0]);
    close(pipeFds[1]);
    if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) _exit(126);
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // The parent's copy of the write end must go, or the read loop would never see end of file.
  close(pipeFds[1]);
  // Nothing drains the pipe during the callback, so it must not wait for a program that may write
  // more than the pipe holds.
  if (whileRunning) whileRunning(pid);
  if (!outputClosed) {
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
      run.output.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A failed chdir shows up here as 126 and a failed execve as 127.
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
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
