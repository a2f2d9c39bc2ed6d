// A full disk for one run: the size of the files this process writes is
// limited (a program it starts inherits the limit), with SIGXFSZ at its
// default, which ends a process: a write past the limit comes back short
// only because the program itself ignores the signal, in its own process
// or in this one for a run of kit code here.
#pragma once
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

// Runs `run` under a limit of `bytes`, the signal at its default, and puts
// the limit and the signal's handling back before it returns what `run`
// returned.
template <class Run>
auto WithFileSizeLimit(rlim_t bytes, Run run) -> decltype(run()) {
  rlimit kept{};
  const bool limited = getrlimit(RLIMIT_FSIZE, &kept) == 0;
  EXPECT_TRUE(limited) << "no file-size limit to set";
  rlimit small = kept;
  small.rlim_cur = bytes;
  sighandler_t keptHandler = signal(SIGXFSZ, SIG_DFL);
  if (limited) EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto result = run();
  if (limited) setrlimit(RLIMIT_FSIZE, &kept);
  signal(SIGXFSZ, keptHandler);
  return result;
}
