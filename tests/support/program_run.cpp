#include "support/program_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#ifndef GANTRY_BIN_DIR
#define GANTRY_BIN_DIR "build/bin"
#endif

ProgramRun RunBuiltProgram(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& env, const std::string& workingDir) {
  ProgramRun run;
  std::string path = std::string(GANTRY_BIN_DIR) + "/" + program;
  const char* binDir = std::getenv("GANTRY_TEST_BIN_DIR");
  if (binDir != nullptr) path = std::string(binDir) + "/" + program;

  std::vector<std::string> environment = env;
  bool screenSet = false;
  for (const std::string& entry : env) screenSet |= entry.rfind("GANTRY_SCREEN=", 0) == 0;
  if (!screenSet) environment.push_back("GANTRY_SCREEN=plain");

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  int pipeFds[2];
  if (pipe(pipeFds) != 0) return run;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    close(pipeFds[0]);
    close(pipeFds[1]);
    if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) _exit(126);
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(pipeFds[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}
