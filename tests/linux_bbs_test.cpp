// The template door started the ways a Linux BBS of today starts a door, as
// the README's "Doors on a Linux BBS" gives them: on its standard streams (a
// pty, or pipes), where the BBS tells of a hang-up with SIGHUP and keeps its
// side open until the door has ended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/process_start.h"

namespace {

// What the BBS writes when it cannot hand over a socket: comm type 2, handle -1.
const std::string kDoor32Sys =
    "2\r\n-1\r\n38400\r\nExample BBS 1.0\r\n12\r\nGrace Hopper\r\nAmazing\r\n50\r\n30\r\n1\r\n4\r\n";

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Reads from `fd` until `wanted` has arrived (or ten seconds pass).
std::string ReadUntil(int fd, const std::string& wanted) {
  std::string received;
  char buffer[512];
  for (int waits = 0; received.find(wanted) == std::string::npos && waits < 200;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) {
      ++waits;
      continue;
    }
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    received.append(buffer, static_cast<size_t>(n));
  }
  return received;
}

// A pty as the BBS opens one for a door: its own side in `master`, the
// door's in `terminal`, both close-on-exec.
void OpenPty(int* master, int* terminal) {
  *master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(*master, 0);
  ASSERT_EQ(grantpt(*master), 0);
  ASSERT_EQ(unlockpt(*master), 0);
  *terminal = open(ptsname(*master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(*terminal, 0);
}

class LinuxBbsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(node.WriteFile("door32.sys", Bytes(kDoor32Sys))); }
  fixtures::TempBbs node;
};

// The caller hangs up while the door waits for a key (30 seconds): the BBS
// sends SIGHUP and keeps its side open, reading nothing more. The door ends
// as for a lost carrier (99) within a second, a terminal gets its modes
// back, and the dropfile stays as the BBS wrote it.
TEST_F(LinuxBbsTest, AHangUpSignalOnStandardStreamsEndsTheDoorAsALostCarrier) {
  for (bool onPty : {true, false}) {
    SCOPED_TRACE(onPty ? "a pty" : "pipes");
    int bbsReads = -1, bbsWrites = -1;
    ProgramStreams streams;
    termios before{};
    int terminal = -1;
    int toDoor[2] = {-1, -1}, fromDoor[2] = {-1, -1};
    if (onPty) {
      ASSERT_NO_FATAL_FAILURE(OpenPty(&bbsReads, &terminal));
      bbsWrites = bbsReads;
      ASSERT_EQ(tcgetattr(terminal, &before), 0);
      streams = ProgramStreams{terminal, terminal, terminal, {}};
      streams.controllingTerminal = true;
    } else {
      ASSERT_EQ(pipe2(toDoor, O_CLOEXEC), 0);
      ASSERT_EQ(pipe2(fromDoor, O_CLOEXEC), 0);
      bbsReads = fromDoor[0];
      bbsWrites = toDoor[1];
      streams = ProgramStreams{toDoor[0], fromDoor[1], -1, {}};
    }
    StartedProgram door = StartBuiltProgram("mydoor", {"-F" + node.Path("door32.sys")},
                                            {"GANTRY_COM1=stdio", "GANTRY_SCREEN=none"}, node.dir, streams);
    if (!onPty) {
      close(toDoor[0]);
      close(fromDoor[1]);
    }
    std::string greeting = ReadUntil(bbsReads, "Press a key");
    EXPECT_NE(greeting.find("Grace Hopper"), std::string::npos) << greeting;

    ASSERT_EQ(kill(door.pid, SIGHUP), 0);
    int code = -1;
    bool ended = WaitForProgramWithin(door, 1000, &code);
    EXPECT_TRUE(ended) << "still running a second after the hang-up";
    if (!ended) {
      kill(door.pid, SIGKILL);
      WaitForProgram(door);
    }
    EXPECT_EQ(code, 99);
    if (onPty) {
      termios after{};
      ASSERT_EQ(tcgetattr(terminal, &after), 0);
      EXPECT_EQ(after.c_lflag, before.c_lflag);
      EXPECT_EQ(after.c_iflag, before.c_iflag);
      EXPECT_EQ(after.c_oflag, before.c_oflag);
      close(terminal);
    } else {
      close(bbsWrites);
    }
    close(bbsReads);
    EXPECT_EQ(node.ReadFile("door32.sys"), Bytes(kDoor32Sys));
  }
}

}  // namespace
