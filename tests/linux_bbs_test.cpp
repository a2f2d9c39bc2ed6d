// The template door started the ways a Linux BBS of today starts a door, as
// the README's "Doors on a Linux BBS" gives them: on its standard streams (a
// pty, or pipes), where the BBS tells of a hang-up with SIGHUP and keeps its
// side open until the door has ended; on a TCP port the BBS opens for the
// call and names on the door's command line (-Ptcp:), or any other line
// named with -P.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/process_start.h"
#include "support/program_run.h"
#include "support/pty_pair.h"
#include "support/read_until.h"

namespace {

// What the BBS writes when it cannot hand over a socket: comm type 2, handle -1.
const std::string kDoor32Sys =
    "2\r\n-1\r\n38400\r\nExample BBS 1.0\r\n12\r\nGrace Hopper\r\nAmazing\r\n50\r\n30\r\n1\r\n4\r\n";

// Its default dropfile.
const std::string kDorinfo1Def =
    "Example BBS\r\nSam\r\nSysop\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nGrace\r\nHopper\r\nArlington, "
    "VA\r\n1\r\n50\r\n30\r\n";

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Reads from `fd` until `wanted` has arrived (or ten seconds pass).
std::string ReadUntil(int fd, const std::string& wanted) {
  std::string received;
  return ::ReadUntil(fd, wanted, received);
}

// Hangs the door up (SIGHUP, as the BBS's pty does) and expects it to end
// within a second as a lost carrier (99).
void ExpectHangUpEndsAsLostCarrier(StartedProgram& door) {
  // A start that failed leaves pid -1, and kill(-1) would signal every
  // process of the user.
  ASSERT_GT(door.pid, 0);
  ASSERT_EQ(kill(door.pid, SIGHUP), 0);
  int code = -1;
  bool ended = WaitForProgramWithin(door, 1000, &code);
  EXPECT_TRUE(ended) << "still running a second after the hang-up";
  if (!ended) {
    kill(door.pid, SIGKILL);
    WaitForProgram(door);
  }
  EXPECT_EQ(code, 99);
}

class LinuxBbsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(node.WriteFile("door32.sys", Bytes(kDoor32Sys)));
    ASSERT_TRUE(node.WriteFile("DORINFO1.DEF", Bytes(kDorinfo1Def)));
  }
  fixtures::TempBbs node;
};

// The caller hangs up while the door waits for a key (30 seconds): the BBS
// sends SIGHUP and keeps its side open, reading nothing more. The door ends
// as for a lost carrier (99) within a second, a terminal gets its modes
// back, and the dropfile stays as the BBS wrote it. On the pty the door
// runs as the README's first way gives it: its default dropfile, -Pstdio,
// an environment of nothing at all.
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
    const std::string dropfile = onPty ? "DORINFO1.DEF" : "door32.sys";
    std::vector<std::string> args = {"-F" + node.Path(dropfile)};
    std::vector<std::string> env = {"GANTRY_COM1=stdio", "GANTRY_SCREEN=none"};
    if (onPty) {
      args.push_back("-Pstdio");
      env.clear();
    }
    StartedProgram door = StartBuiltProgram("mydoor", args, env, node.dir, streams);
    if (!onPty) {
      close(toDoor[0]);
      close(fromDoor[1]);
    }
    std::string greeting = ReadUntil(bbsReads, "Press a key");
    EXPECT_NE(greeting.find("Grace Hopper"), std::string::npos) << greeting;

    ASSERT_NO_FATAL_FAILURE(ExpectHangUpEndsAsLostCarrier(door));
    if (onPty) {
      ASSERT_NO_FATAL_FAILURE(ExpectModesAsBefore(terminal, before));
      close(terminal);
    } else {
      close(bbsWrites);
    }
    close(bbsReads);
    EXPECT_EQ(node.ReadFile(dropfile), Bytes(onPty ? kDorinfo1Def : kDoor32Sys));
  }
}

// A BBS whose side of the pipe reads slowly (the door's output fills the
// pipe, and the line's queue behind it): the door waits for room, as on any
// line, and the caller gets the whole screen, nothing lost. The door is the
// line benchmark's (bench/echo_door.cpp): 2560 lines of 80 bytes for "S",
// then "!".
TEST_F(LinuxBbsTest, ABbsThatReadsSlowlyGetsTheWholeScreen) {
  int toDoor[2], fromDoor[2];
  ASSERT_EQ(pipe2(toDoor, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(fromDoor, O_CLOEXEC), 0);
  ASSERT_GT(fcntl(fromDoor[0], F_SETPIPE_SZ, 4096), 0);
  StartedProgram door = StartBuiltProgram("echodoor", {"-F" + node.Path("door32.sys")},
                                          {"GANTRY_COM1=stdio", "GANTRY_SCREEN=none"}, node.dir,
                                          ProgramStreams{toDoor[0], fromDoor[1], -1, {}});
  close(toDoor[0]);
  close(fromDoor[1]);
  // Keys typed while the door starts are thrown away: one is sent until the
  // door echoes it.
  for (int tries = 0;; ++tries) {
    ASSERT_LT(tries, 100) << "the door never echoed a key";
    ASSERT_EQ(write(toDoor[1], "x", 1), 1);
    pollfd p{fromDoor[0], POLLIN, 0};
    if (poll(&p, 1, 100) > 0) break;
  }
  ReadUntil(fromDoor[0], "x");
  ASSERT_EQ(write(toDoor[1], "S", 1), 1);
  // The door fills the pipe and its own queue long before this; nobody reads.
  usleep(500 * 1000);
  std::string received = ReadUntil(fromDoor[0], "!");
  while (received.find("!") == std::string::npos) {
    std::string more = ReadUntil(fromDoor[0], "!");
    if (more.empty()) break;
    received += more;
  }
  std::string line = "\x1b[1;36m";
  while (line.size() < 78) line.push_back(static_cast<char>('A' + line.size() % 26));
  line += "\r\n";
  std::string screen;
  for (int i = 0; i < 2560; ++i) screen += line;
  screen += "!";
  ASSERT_GE(received.size(), screen.size()) << "lost " << screen.size() - received.size() << " bytes";
  EXPECT_EQ(received.substr(received.size() - screen.size()), screen);
  ASSERT_EQ(write(toDoor[1], "Q", 1), 1);
  EXPECT_EQ(WaitForProgram(door), 0);
  close(toDoor[1]);
  close(fromDoor[0]);
}

// A BBS that stopped reading before it sent SIGHUP: the door's output
// cannot leave (the pipe to the BBS is full). The door still ends within a
// second, as a lost carrier: what nobody will read is dropped, not waited
// for. The door's local screen, in a file, says when it waits for a key.
TEST_F(LinuxBbsTest, AHangUpEndsTheDoorWhileItsOutputCannotLeave) {
  int toDoor[2] = {-1, -1}, fromDoor[2] = {-1, -1};
  ASSERT_EQ(pipe2(toDoor, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(fromDoor, O_CLOEXEC), 0);
  ASSERT_EQ(fcntl(fromDoor[1], F_SETFL, O_NONBLOCK), 0);
  char block[4096] = {};
  while (write(fromDoor[1], block, sizeof block) > 0) {
  }
  ASSERT_EQ(fcntl(fromDoor[1], F_SETFL, 0), 0);
  const std::string screen = node.Path("screen.txt");
  StartedProgram door = StartBuiltProgram("mydoor", {"-F" + node.Path("door32.sys")},
                                          {"GANTRY_COM1=stdio", "GANTRY_SCREEN=" + screen}, node.dir,
                                          ProgramStreams{toDoor[0], fromDoor[1], -1, {}});
  close(toDoor[0]);
  close(fromDoor[1]);
  std::string shown;
  // The rows above the cursor reach the file once the door waits.
  for (int looks = 0; shown.find("Hello, Grace Hopper!") == std::string::npos && looks < 2000; ++looks) {
    usleep(5000);
    std::vector<uint8_t> bytes = node.ReadFile("screen.txt");
    shown.assign(bytes.begin(), bytes.end());
  }
  ASSERT_NE(shown.find("Hello, Grace Hopper!"), std::string::npos) << shown;

  ASSERT_NO_FATAL_FAILURE(ExpectHangUpEndsAsLostCarrier(door));
  close(toDoor[1]);
  close(fromDoor[0]);
}

// A port the BBS listens on for this call, on the loopback.
struct CallPort {
  int listener = -1;
  uint16_t number = 0;
  CallPort() {
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
    EXPECT_EQ(listen(listener, 1), 0);
    EXPECT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    number = ntohs(address.sin_port);
  }
  ~CallPort() { close(listener); }
  std::string Line() const { return "tcp:127.0.0.1:" + std::to_string(number); }
  // The door's connection, or -1 when none came within ten seconds.
  int Accept() const {
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, 10000) != 1) return -1;
    return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  }
};

// The caller's side of a door's session: greeted by name, a key, goodbye.
void ExpectASession(int caller) {
  std::string received = ReadUntil(caller, "Press a key");
  EXPECT_NE(received.find("Grace Hopper"), std::string::npos) << received;
  EXPECT_EQ(received.find('\xFF'), std::string::npos) << "no telnet negotiation on a plain line";
  ASSERT_EQ(write(caller, "x", 1), 1);
  EXPECT_NE(ReadUntil(caller, "Goodbye.").find("thank you."), std::string::npos);
}

// -P names the session's line in each form a host line setting takes: a
// port the BBS opened for the call (the door connects to it), a descriptor,
// standard input and output. No host setting is needed, and -P wins over
// one: the environment's COM1 here is another port, which gets nothing.
TEST_F(LinuxBbsTest, TheLineNamedOnTheCommandLine) {
  enum class Form { Tcp, Descriptor, Stdio };
  for (Form form : {Form::Tcp, Form::Descriptor, Form::Stdio}) {
    SCOPED_TRACE(form == Form::Tcp ? "tcp" : form == Form::Descriptor ? "fd" : "stdio");
    CallPort call, environments;
    int pair[2] = {-1, -1};
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    std::string line = form == Form::Tcp          ? call.Line()
                       : form == Form::Descriptor ? "fd:" + std::to_string(pair[0])
                                                  : "stdio";
    ProgramStreams streams;
    if (form == Form::Descriptor) streams.inherited = {pair[0]};
    if (form == Form::Stdio) streams = ProgramStreams{pair[0], pair[0], -1, {}};
    StartedProgram door =
        StartBuiltProgram("mydoor", {"-F" + node.Path("door32.sys"), "-P" + line},
                          {"GANTRY_SCREEN=none", "GANTRY_COM1=" + environments.Line()}, node.dir, streams);
    close(pair[0]);
    int caller = form == Form::Tcp ? call.Accept() : pair[1];
    ASSERT_GE(caller, 0) << "the door did not connect";
    ExpectASession(caller);
    EXPECT_EQ(WaitForProgram(door), 0);
    int other = environments.Accept();
    if (other >= 0) {
      EXPECT_EQ(ReadUntil(other, "never"), "") << "the environment's line got output";
      close(other);
    }
    close(caller);
    if (caller != pair[1]) close(pair[1]);
  }
}

// A line -P names that cannot be opened is said so, on the local screen
// (nobody else is there), and the door ends with 0.
TEST_F(LinuxBbsTest, ALineThatCannotBeOpened) {
  uint16_t closedPort = 0;
  {
    CallPort gone;
    closedPort = gone.number;
  }
  ProgramRun run = RunBuiltProgram(
      "mydoor", {"-F" + node.Path("door32.sys"), "-Ptcp:127.0.0.1:" + std::to_string(closedPort)}, {},
      node.dir);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.output.find("The line -P names cannot be opened:"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("tcp:127.0.0.1:" + std::to_string(closedPort)), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Press a key"), std::string::npos) << run.output;
}

// The error banner as a caller's terminal shows it: code page 437 box
// characters, the title and credits in the middle row.
std::string CallersBanner(const std::string& title, const std::string& credits) {
  auto line = [](int count) { return std::string(static_cast<size_t>(count), '\xC4'); };
  return std::string(37, ' ') + "______\r\n" + "\xDA" + line(36) + "\\    /" + line(35) + "\xBF\r\n" +
         "\xB3 " + title + std::string(36 - title.size(), ' ') + "\\  /   " + credits +
         std::string(33 - credits.size(), ' ') + "\xB3\r\n" + "\xC0" + line(38) + "\\/" + line(37) +
         "\xD9\r\n";
}

// Each dropfile such a BBS writes, the caller on standard input and output:
// DOOR.SYS (COM1:), DOOR32.SYS (comm type 2, handle -1) and DORINFO1.DEF
// (its default), which is never taken for DOOR32.SYS.
TEST_F(LinuxBbsTest, EachDropfileTheBbsWrites) {
  std::vector<std::string> doorSys(52, "0");
  doorSys[0] = "COM1:";
  doorSys[9] = "Grace Hopper";
  doorSys[18] = "30";
  std::string doorSysText;
  for (const std::string& line : doorSys) doorSysText += line + "\r\n";
  struct Row {
    const char* name;
    std::string text;
  };
  const Row rows[] = {
      {"DOOR.SYS", doorSysText},
      {"door32.sys", kDoor32Sys},
      {"DORINFO1.DEF", kDorinfo1Def},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(node.WriteFile(row.name, Bytes(row.text)));
    int pair[2] = {-1, -1};
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    StartedProgram door =
        StartBuiltProgram("mydoor", {"-F" + node.Path(row.name)}, {"GANTRY_COM1=stdio", "GANTRY_SCREEN=none"},
                          node.dir, ProgramStreams{pair[0], pair[0], -1, {}});
    close(pair[0]);
    ExpectASession(pair[1]);
    EXPECT_EQ(WaitForProgram(door), 0);
    close(pair[1]);
  }
}

// A door that cannot start on a line it knows tells the caller why, in code
// page 437, before it ends with 0: a damaged dropfile, a socket handle that
// cannot serve (the caller here on standard input and output).
TEST_F(LinuxBbsTest, AStartUpFailureReachesTheCaller) {
  struct Row {
    const char* what;
    std::string dropfile;
    std::string told;
  };
  const Row rows[] = {
      {"a short dropfile", "2\r\n-1\r\n38400\r\n", "DOOR32.SYS is short: it has 3 of its 11 lines.\r\n"},
      {"a handle no descriptor has",
       "2\r\n70000\r\n38400\r\nExample BBS 1.0\r\n12\r\nGrace Hopper\r\nAmazing\r\n50\r\n30\r\n1\r\n4\r\n",
       "The dropfile's telnet socket 70000 cannot be used as this door's line.\r\nNo descriptor has that "
       "number.\r\nA line that serves: GANTRY_COM1=stdio, -P<line>, or a connected socket.\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(node.WriteFile("door32.sys", Bytes(row.dropfile)));
    int pair[2] = {-1, -1};
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    int errors[2] = {-1, -1};
    ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
    StartedProgram door = StartBuiltProgram("mydoor", {"-F" + node.Path("door32.sys")},
                                            {"GANTRY_COM1=stdio", "GANTRY_SCREEN=none"}, node.dir,
                                            ProgramStreams{pair[0], pair[0], errors[1], {}});
    close(pair[0]);
    close(errors[1]);
    EXPECT_EQ(WaitForProgram(door), 0);
    std::string received = ReadUntil(pair[1], "(the end of the line)");
    EXPECT_EQ(received, CallersBanner("GANTRY V2.62 door start-up", "GANTRY developers") + row.told);
    EXPECT_EQ(ReadUntil(errors[0], "(the end of the errors)"), "") << "nothing but the reason";
    close(pair[1]);
    close(errors[0]);
  }
}

}  // namespace
