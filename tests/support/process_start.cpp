/*
 * Starts a program with fork and execve, giving it chosen streams, arguments and environment, and
 * later collects its exit code. StartBuiltProgram only finds the path and leaves the rest to
 * StartProgramAt. The pid in StartedProgram ties a start to its wait: both wait functions set it
 * to -1 once the process is collected, so a process is waited for once.
 */
#include "support/process_start.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#ifndef GANTRY_BIN_DIR
#define GANTRY_BIN_DIR "build/bin"
#endif

namespace {

// A program that hangs is ended by this alarm, so the test fails instead of
// waiting for ever; no passing run comes near it.
const unsigned kHangAlarmSeconds = 60;

// dup2 leaves the copy without close-on-exec, so `to` survives execve even though `from` may not.
// Equal numbers need no work.
void Place(int from, int to) {
  if (from < 0) {
    from = open("/dev/null", O_RDWR);
    dup2(from, to);
    close(from);
  } else if (from != to) {
    dup2(from, to);
  }
}

}  // namespace

StartedProgram StartBuiltProgram(const std::string& program, const std::vector<std::string>& args,
                                 const std::vector<std::string>& env, const std::string& workingDir,
                                 const ProgramStreams& streams) {
  std::string path = std::string(GANTRY_BIN_DIR) + "/" + program;
  if (const char* binDir = std::getenv("GANTRY_TEST_BIN_DIR")) path = std::string(binDir) + "/" + program;
  return StartProgramAt(path, args, env, workingDir, streams);
}

StartedProgram StartProgramAt(const std::string& path, const std::vector<std::string>& args,
                              const std::vector<std::string>& env, const std::string& workingDir,
                              const ProgramStreams& streams) {
  StartedProgram started;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  // A failed fork leaves -1 in `pid`, which both wait functions turn away.
  started.pid = fork();
  if (started.pid == 0) {
    // A pending alarm survives execve, so it still counts against the new program.
    alarm(kHangAlarmSeconds);
    // Copies above the standard three first, so no placement overwrites a
    // descriptor another one still needs.
    int input = streams.input >= 0 ? fcntl(streams.input, F_DUPFD_CLOEXEC, 100) : -1;
    int output = streams.output >= 0 ? fcntl(streams.output, F_DUPFD_CLOEXEC, 100) : -1;
    int errors = streams.errors >= 0 ? fcntl(streams.errors, F_DUPFD_CLOEXEC, 100) : 2;
    Place(input, 0);
    Place(output, 1);
    Place(errors, 2);
    // Clears close-on-exec, which would otherwise shut these descriptors at execve.
    for (int fd : streams.inherited) fcntl(fd, F_SETFD, 0);
    if (streams.controllingTerminal) {
      // Only a session leader can take a controlling terminal, so setsid comes first; descriptor 0
      // must already be the terminal.
      setsid();
      ioctl(0, TIOCSCTTY, 0);
    }
    if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) _exit(126);
    execve(path.c_str(), argv.data(), envp.data());
    // Reached only when execve fails. _exit skips the exit handlers and buffered output copied
    // from the test process.
    _exit(127);
  }
  return started;
}

int WaitForProgram(StartedProgram& program) {
  if (program.pid <= 0) return -1;
  int status = 0;
  waitpid(program.pid, &status, 0);
  program.pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WaitForProgramWithin(StartedProgram& program, int milliseconds, int* code) {
  if (program.pid <= 0) return false;
  const int kLookMs = 5;
  // Counts its sleeps, not the clock. With 12 ms it looks at 0, 5, 10 and 15, then gives up; with
  // 0 it still looks once.
  for (int waited = 0;; waited += kLookMs) {
    int status = 0;
    if (waitpid(program.pid, &status, WNOHANG) == program.pid) {
      program.pid = -1;
      *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return true;
    }
    if (waited >= milliseconds) return false;
    usleep(kLookMs * 1000);
  }
}
