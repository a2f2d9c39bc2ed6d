/*
 * Turns the test's strings into the null-terminated pointer arrays a program start expects, runs
 * the kit in the host run time, and reads the screen back as text.
 */
#include "support/kit_run.h"

#include "platform/host/host_runtime.h"
#include "platform/host/host_screen.h"

int RunKit(void (*mainLogic)(), const std::vector<std::string>& args, const std::vector<std::string>& env) {
  std::vector<const char*> argv;
  argv.push_back("C:\\DOORS\\DROPSHIM.EXE");
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  std::vector<const char*> envp;
  for (const std::string& e : env) envp.push_back(e.c_str());
  envp.push_back(nullptr);
  // The count leaves out the closing null: two args give 3.
  return platform::host::RunProgram(mainLogic, static_cast<int>(argv.size() - 1), argv.data(), envp.data());
}

std::vector<std::string> ScreenRows() {
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) rows.push_back(platform::host::ScreenRowText(row));
  return rows;
}
