/*
 * Opens a pty pair and compares a terminal's mode flags with an earlier snapshot, reporting
 * trouble as test failures.
 */
#include "support/pty_pair.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdlib>

void OpenPty(int* master, int* terminal) {
  *master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // A failed ASSERT returns only from OpenPty; the calling test runs on.
  ASSERT_GE(*master, 0);
  ASSERT_EQ(grantpt(*master), 0);
  ASSERT_EQ(unlockpt(*master), 0);
  *terminal = open(ptsname(*master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(*terminal, 0);
}

void ExpectModesAsBefore(int terminal, const termios& before) {
  termios after{};
  ASSERT_EQ(tcgetattr(terminal, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}
