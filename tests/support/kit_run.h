// Runs kit code in this test process inside the host run time, the way the
// DOS start-up code runs a program's main logic: with a command line, an
// environment of the test's choosing and the exit chain at the end.
#pragma once
#include <string>
#include <vector>

// Argument zero is a DOS program path; `args` follow it. The program sees
// exactly `env` ("NAME=value" entries) as its environment, never the test
// process's own. Returns the exit code after the exit chain has run.
int RunKit(void (*mainLogic)(), const std::vector<std::string>& args,
           const std::vector<std::string>& env = {});

// Rows 1 to 25 of the local screen as UTF-8 (index 0 is row 1), trailing
// blanks removed.
std::vector<std::string> ScreenRows();
