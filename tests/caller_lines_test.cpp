// DROPSHIM for a caller on line as a Linux BBS hands one over: on the
// program's standard input and output (pipes or a pty), on a pty the
// caller opens later, and on a telnet socket on an inherited descriptor.
// The program runs as its own process on the real clock; the test is the
// caller, answering the ANSI probe or hanging up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/fixtures.h"
#include "support/process_start.h"
#include "support/pty_pair.h"
#include "tools/records/records.h"

namespace {

const std::string kProbe = std::string(" \xFE") + "\x1b[6n";
const std::string kCursorRequest = "\x1b[6n";
const std::string kCursorReport = "\x1b[12;40R";

// The caller: reads what the program sends until told to stop (or its
// input ends), answers each cursor request when `answers`, hangs up after
// `hangUpAfter` bytes when that is not 0.
class Caller {
 public:
  Caller(int readFd, int writeFd, bool answers, size_t hangUpAfter = 0)
      : read_(readFd), write_(writeFd), answers_(answers), hangUpAfter_(hangUpAfter) {
    thread_ = std::thread([this] { Serve(); });
  }
  ~Caller() { Stop(); }
  // Everything received, once the program has ended.
  std::string Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return received_;
  }
  bool HungUp() const { return hungUp_; }

 private:
  void Serve() {
    char buffer[256];
    while (!stop_) {
      pollfd p{read_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      ssize_t n = read(read_, buffer, sizeof buffer);
      if (n <= 0) return;
      for (ssize_t i = 0; i < n; ++i) {
        received_.push_back(buffer[i]);
        if (hangUpAfter_ != 0 && received_.size() == hangUpAfter_) {
          close(write_);
          if (read_ != write_) close(read_);
          hungUp_ = true;
          return;
        }
        if (answers_ && received_.size() >= kCursorRequest.size() &&
            received_.compare(received_.size() - kCursorRequest.size(), kCursorRequest.size(),
                              kCursorRequest) == 0)
          EXPECT_EQ(write(write_, kCursorReport.data(), kCursorReport.size()), ssize_t(kCursorReport.size()));
      }
    }
  }

  int read_, write_;
  bool answers_;
  size_t hangUpAfter_;
  std::atomic<bool> stop_{false};
  bool hungUp_ = false;
  std::string received_;
  std::thread thread_;
};

class CallerLinesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fixtures::WriteRemoteNode(bbs, 2, 1, false)); }
  StartedProgram Start(const std::vector<std::string>& lineSettings, const ProgramStreams& streams,
                       const std::vector<std::string>& args = {"-N2"}) {
    std::vector<std::string> env = {"PCEXPRESS=" + bbs.dir, "GANTRY_SCREEN=" + door.Path("screen.txt")};
    env.insert(env.end(), lineSettings.begin(), lineSettings.end());
    return StartBuiltProgram("dropshim", args, env, door.dir, streams);
  }
  std::string GraphicsLine() {
    std::vector<std::string> lines = fixtures::DropfileLines(door.ReadFile("DOOR.SYS"));
    return lines.size() == 52 ? lines[19] : "(no DOOR.SYS of 52 lines)";
  }
  std::string Screen() {
    std::vector<uint8_t> bytes = door.ReadFile("screen.txt");
    return std::string(bytes.begin(), bytes.end());
  }
  fixtures::TempBbs bbs;
  fixtures::TempBbs door;
};

struct Pipes {
  int toProgram[2];
  int fromProgram[2];
  Pipes() {
    EXPECT_EQ(pipe2(toProgram, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(fromProgram, O_CLOEXEC), 0);
  }
  ProgramStreams Streams() const { return ProgramStreams{toProgram[0], fromProgram[1], -1, {}}; }
  // The program has them now: the test keeps only the caller's ends.
  void Started() {
    close(toProgram[0]);
    close(fromProgram[1]);
  }
};

TEST_F(CallerLinesTest, StdioOverPipesCarriesTheSessionAndTheScreenGoesElsewhere) {
  Pipes pipes;
  StartedProgram program = Start({"GANTRY_COM1=stdio"}, pipes.Streams());
  pipes.Started();
  Caller caller(pipes.fromProgram[0], pipes.toProgram[1], true);
  EXPECT_EQ(WaitForProgram(program), 0) << Screen();
  EXPECT_EQ(caller.Stop(), kProbe + kProbe);  // nothing of the local screen
  EXPECT_EQ(GraphicsLine(), "GR");
  close(pipes.fromProgram[0]);
  close(pipes.toProgram[1]);
}

TEST_F(CallerLinesTest, StdioEndOfInputIsALostCarrier) {
  Pipes pipes;
  StartedProgram program = Start({"GANTRY_COM1=stdio"}, pipes.Streams());
  pipes.Started();
  Caller caller(pipes.fromProgram[0], pipes.toProgram[1], false, 2);
  EXPECT_EQ(WaitForProgram(program), 99);
  caller.Stop();
  EXPECT_TRUE(caller.HungUp());
  EXPECT_NE(Screen().find("No carrier..."), std::string::npos) << Screen();
  EXPECT_FALSE(door.Exists("DOOR.SYS"));
}

TEST_F(CallerLinesTest, TheScreenGoesWhereTheSettingNamesIt) {
  Pipes pipes;
  StartedProgram program = Start({"GANTRY_COM1=stdio"}, pipes.Streams(), {"-?"});
  pipes.Started();
  Caller caller(pipes.fromProgram[0], pipes.toProgram[1], false);
  EXPECT_EQ(WaitForProgram(program), 0);
  EXPECT_EQ(caller.Stop(), "");
  EXPECT_NE(Screen().find("Valid command line switches"), std::string::npos) << Screen();
  close(pipes.fromProgram[0]);
  close(pipes.toProgram[1]);
}

// The BBS's way: a pty's terminal side as standard input, output and error.
// The program takes it raw and gives it back as it found it.
TEST_F(CallerLinesTest, StdioOnAPtyCarriesTheSessionAndLeavesTheTerminalAsItWas) {
  int master = -1, terminal = -1;
  ASSERT_NO_FATAL_FAILURE(OpenPty(&master, &terminal));
  termios before{};
  ASSERT_EQ(tcgetattr(terminal, &before), 0);
  ASSERT_NE(before.c_lflag & ICANON, 0u);
  StartedProgram program = Start({"GANTRY_COM1=stdio"}, ProgramStreams{terminal, terminal, terminal, {}});
  Caller caller(master, master, true);
  EXPECT_EQ(WaitForProgram(program), 0) << Screen();
  EXPECT_EQ(caller.Stop(), kProbe + kProbe);
  EXPECT_EQ(GraphicsLine(), "GR");
  ASSERT_NO_FATAL_FAILURE(ExpectModesAsBefore(terminal, before));
  close(terminal);
  close(master);
}

// The caller hangs up: the BBS closes the pty's other side, the door (the
// pty its controlling terminal) gets the hang-up signal and ends as for a
// lost carrier, through its exit steps.
TEST_F(CallerLinesTest, StdioOnAPtyTheHangUpIsALostCarrier) {
  int master = -1, terminal = -1;
  ASSERT_NO_FATAL_FAILURE(OpenPty(&master, &terminal));
  ProgramStreams streams{terminal, terminal, terminal, {}};
  streams.controllingTerminal = true;
  StartedProgram program = Start({"GANTRY_COM1=stdio"}, streams);
  close(terminal);
  Caller caller(master, master, false, 2);
  EXPECT_EQ(WaitForProgram(program), 99) << Screen();
  caller.Stop();
  EXPECT_TRUE(caller.HungUp());
  EXPECT_NE(Screen().find("No carrier..."), std::string::npos) << Screen();
}

// The pty goes raw before anything else the program does, so keys the
// caller types while it starts are never echoed by the terminal: here COM1
// waits for a TCP caller who never comes, while COM2 is on the pty.
TEST_F(CallerLinesTest, StdioOnAPtyIsRawBeforeTheProgramsStartUp) {
  int master = -1, terminal = -1;
  ASSERT_NO_FATAL_FAILURE(OpenPty(&master, &terminal));
  termios before{};
  ASSERT_EQ(tcgetattr(terminal, &before), 0);
  ASSERT_NE(before.c_lflag & ECHO, 0u);
  StartedProgram program = Start({"GANTRY_COM1=tcp-listen:127.0.0.1:0", "GANTRY_COM2=stdio"},
                                 ProgramStreams{terminal, terminal, terminal, {}});
  termios seen = before;
  for (int looks = 0; looks < 1000 && (seen.c_lflag & (ECHO | ICANON)) != 0; ++looks) {
    usleep(5000);
    ASSERT_EQ(tcgetattr(terminal, &seen), 0);
  }
  EXPECT_EQ(seen.c_lflag & (ECHO | ICANON), 0u) << "the terminal is still cooked while COM1 waits";
  ASSERT_GT(program.pid, 0);  // kill(-1) would signal every process of the user
  kill(program.pid, SIGTERM);
  EXPECT_EQ(WaitForProgram(program), 255);
  termios after{};
  ASSERT_EQ(tcgetattr(terminal, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  close(terminal);
  close(master);
}

// A `pty` line: the program names it and waits for the caller to open it.
TEST_F(CallerLinesTest, APtyLineWaitsForItsCaller) {
  int errors[2];
  ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
  StartedProgram program = Start({"GANTRY_COM1=pty"}, ProgramStreams{-1, -1, errors[1], {}});
  close(errors[1]);
  std::string told;
  char c;
  while (told.find('\n') == std::string::npos && read(errors[0], &c, 1) == 1) told.push_back(c);
  const std::string prefix = "serial line on ";
  ASSERT_EQ(told.rfind(prefix, 0), 0u) << told;
  std::string name = told.substr(prefix.size(), told.size() - prefix.size() - 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the caller takes a while to come
  int line = open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(line, 0) << name;
  termios raw{};
  tcgetattr(line, &raw);
  cfmakeraw(&raw);
  tcsetattr(line, TCSANOW, &raw);
  Caller caller(line, line, true);
  EXPECT_EQ(WaitForProgram(program), 0) << Screen();
  EXPECT_EQ(caller.Stop(), kProbe + kProbe);
  EXPECT_EQ(GraphicsLine(), "GR");
  close(line);
  close(errors[0]);
}

// A telnet socket the BBS hands over on a descriptor: the program offers
// character mode, the caller's answers never reach the probe, and the socket
// is the BBS's again afterwards, still connected and blocking as it was.
TEST_F(CallerLinesTest, ATelnetSocketHandedOverStaysWithTheBbs) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  int bbsEnd = pair[0];
  StartedProgram program =
      Start({"GANTRY_COM1=telnet-fd:" + std::to_string(bbsEnd)}, ProgramStreams{-1, -1, -1, {bbsEnd}});
  // A silent terminal behind a telnet client that agrees to everything
  // offered: if its answers reached the probe, the line would say GR.
  const std::string agreement = "\xFF\xFD\x01\xFF\xFD\x03\xFF\xFB\x03\xFF\xFB\x18\xFF\xFB\x1F";
  ASSERT_EQ(send(pair[1], agreement.data(), agreement.size(), 0), ssize_t(agreement.size()));
  Caller caller(pair[1], pair[1], false);
  EXPECT_EQ(WaitForProgram(program), 0) << Screen();
  std::string received = caller.Stop();
  EXPECT_EQ(GraphicsLine(), "NG");
  const std::string offers = "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03\xFF\xFB\x00\xFF\xFD\x00";
  EXPECT_EQ(received.substr(0, offers.size()), offers);
  EXPECT_NE(received.find(kProbe), std::string::npos);

  EXPECT_EQ(fcntl(bbsEnd, F_GETFL) & O_NONBLOCK, 0);
  ASSERT_EQ(send(bbsEnd, "next", 4, MSG_NOSIGNAL), 4);
  char got[4] = {};
  ASSERT_EQ(recv(pair[1], got, 4, 0), 4);
  EXPECT_EQ(std::string(got, 4), "next");
  close(pair[0]);
  close(pair[1]);
}

}  // namespace
