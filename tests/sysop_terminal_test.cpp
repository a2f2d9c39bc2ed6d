// The built ONELINER with a caller on a TCP line and the sysop on a terminal
// of its own (GANTRY_SCREEN naming a pty, which then gives the local
// keyboard), on the real clock: the status line on the sysop's terminal,
// Up and Down, the caller's page answered with Alt-C as a chat both ways,
// F1's page of keys, and Alt-H and Alt-D, as xterm sends Alt with a letter
// (ESC and the letter).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <regex>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/loopback_caller.h"
#include "support/program_run.h"
#include "tools/records/records.h"

namespace {

// The sysop's terminal: the test holds the pty's own side and the program
// opens the other by name. Its output is kept with the terminal's control
// sequences taken out, so the text drawn on it can be searched.
class SysopTerminal {
 public:
  SysopTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    name_ = ptsname(master_);
    // The size is set on the terminal's side, which must be open for it.
    int terminal = open(name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal >= 0) {
      ioctl(terminal, TIOCSWINSZ, &size);
      close(terminal);
    }
  }
  ~SysopTerminal() {
    if (master_ >= 0) close(master_);
  }
  const std::string& Name() const { return name_; }
  bool Open() const { return master_ >= 0 && !name_.empty(); }

  // Waits up to 20 s until `text` shows after `from` (an offset in Shown());
  // false when it did not.
  bool WaitFor(const std::string& text, size_t from = 0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (shown_.find(text, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Read(100);
    }
    return true;
  }
  void Press(const std::string& keys) {
    Read(0);
    ssize_t written = write(master_, keys.data(), keys.size());
    (void)written;
  }
  // What the terminal showed so far, control sequences taken out.
  const std::string& Shown() {
    Read(0);
    return shown_;
  }

 private:
  void Read(int milliseconds) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, milliseconds) <= 0 || (p.revents & POLLIN) == 0) return;
    char buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return;
    raw_.append(buffer, static_cast<size_t>(n));
    // CSI sequences (ESC [ parameters final) and two-byte escapes go.
    static const std::regex kSequence("\x1b(\\[[0-9;?]*[@-~]|[^\\[])");
    shown_ = std::regex_replace(raw_, kSequence, "");
  }

  int master_ = -1;
  std::string name_;
  std::string raw_;
  std::string shown_;
};

// Reads from the caller's line until `text` has come; false when the line
// closed first or 20 s went by.
bool CallerWaitsFor(int line, std::string& received, const std::string& text) {
  char buffer[512];
  while (received.find(text) == std::string::npos) {
    if (!Readable(line, 20000)) return false;
    ssize_t n = recv(line, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    received.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

// Reads until the program closes the line; false when it stays open 20 s.
bool CallerSeesTheLineClose(int line, std::string& received) {
  char buffer[512];
  for (;;) {
    if (!Readable(line, 20000)) return false;
    ssize_t n = recv(line, buffer, sizeof buffer, 0);
    if (n <= 0) return true;
    received.append(buffer, static_cast<size_t>(n));
  }
}

// The minutes the status line shows last in `shown`, -1 for none.
int MinutesShown(const std::string& shown) {
  static const std::regex kMinutes("([0-9]+) min left");
  int minutes = -1;
  for (std::sregex_iterator i(shown.begin(), shown.end(), kMinutes), end; i != end; ++i)
    minutes = std::stoi((*i)[1]);
  return minutes;
}

class SysopTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sysop.Open());
    records::RecordBytes caller = fixtures::DefaultRemoteNodeRecord(2);
    ASSERT_TRUE(bbs.WriteNodeRecord(2, caller));
    records::RecordBytes config = fixtures::DefaultNodeConfig();
    ASSERT_TRUE(records::SetField(config, records::kNodeConfigFields, "PortNumber", 0));
    ASSERT_TRUE(bbs.WriteNodeConfig(2, config));
  }
  ProgramRun Run(const LoopbackCaller& line, const std::function<void()>& sysopPart) {
    return RunBuiltProgramWhile(
        "oneliner", {"-N2"},
        {"PCEXPRESS=" + bbs.dir, "GANTRY_COM1=" + line.Setting(), "GANTRY_SCREEN=" + sysop.Name()},
        folder.dir, [&](pid_t) { sysopPart(); });
  }

  SysopTerminal sysop;
  fixtures::TempBbs bbs;
  fixtures::TempBbs folder;
};

TEST_F(SysopTerminalTest, EachKeyWorksAndAPageAnsweredBecomesAChatBothWays) {
  std::string received;
  bool callerSawChat = false, callerSawEnd = false, lineClosed = false;
  // The caller pages once the sysop has tried Up and Down.
  std::promise<void> sysopReady;
  std::future<void> pageNow = sysopReady.get_future();
  // The sysop hangs up once the chat's end has reached the caller.
  std::promise<void> callerDone;
  std::future<void> hangUpNow = callerDone.get_future();
  LoopbackCaller line;
  line.Answer([&](int fd) {
    if (CallerWaitsFor(fd, received, "[Y/N] ") &&
        pageNow.wait_for(std::chrono::seconds(30)) == std::future_status::ready) {
      send(fd, "p", 1, 0);
      if (CallerWaitsFor(fd, received, "hello caller")) {
        callerSawChat = true;
        send(fd, "hi sysop\r", 9, 0);
        callerSawEnd = CallerWaitsFor(fd, received, "The chat has ended.");
      }
    }
    callerDone.set_value();
    lineClosed = CallerSeesTheLineClose(fd, received);
    close(fd);
  });
  int before = -1, afterUp = -1, afterDown = -1;
  bool paged = false, chatShown = false, callerShown = false, keysShown = false;
  ProgramRun run = Run(line, [&] {
    // The status line, with the caller's name, a second into the call (the
    // minutes then stay for a minute).
    if (!sysop.WaitFor(fixtures::defaults::kUserName)) {
      sysopReady.set_value();
      return;
    }
    sysop.WaitFor("44 min left");
    before = MinutesShown(sysop.Shown());
    size_t mark = sysop.Shown().size();
    sysop.Press("\x1b[A");  // Up
    if (sysop.WaitFor(" min left", mark)) afterUp = MinutesShown(sysop.Shown().substr(mark));
    mark = sysop.Shown().size();
    sysop.Press("\x1b[B");  // Down
    if (sysop.WaitFor(" min left", mark)) afterDown = MinutesShown(sysop.Shown().substr(mark));
    sysopReady.set_value();
    paged = sysop.WaitFor("wants to chat");
    sysop.Press(
        "\x1b"
        "c");  // Alt-C answers
    chatShown = sysop.WaitFor("chat with you.");
    mark = sysop.Shown().size();
    sysop.Press("hello caller\r");
    callerShown = sysop.WaitFor("hi sysop", mark);
    sysop.Press(
        "\x1b"
        "c");  // Alt-C ends the chat
    sysop.WaitFor("The chat has ended.");
    hangUpNow.wait_for(std::chrono::seconds(30));
    sysop.Press("\x1bOP");  // F1: the keys
    keysShown = sysop.WaitFor("Alt-H hang up");
    sysop.Press(
        "\x1b"
        "h");  // Alt-H
  });
  line.Join();
  EXPECT_EQ(run.exitCode, 99) << run.output;
  EXPECT_EQ(before, 44);
  EXPECT_EQ(afterUp, 45);
  EXPECT_EQ(afterDown, 44);
  EXPECT_TRUE(paged);
  EXPECT_TRUE(chatShown);
  EXPECT_TRUE(callerSawChat) << received;
  EXPECT_TRUE(callerShown) << sysop.Shown();
  EXPECT_TRUE(callerSawEnd) << received;
  EXPECT_TRUE(keysShown) << sysop.Shown();
  EXPECT_TRUE(lineClosed) << "the hang-up cut the caller off";
  EXPECT_NE(sysop.Shown().find("No carrier..."), std::string::npos);
}

TEST_F(SysopTerminalTest, AltDEndsTheDoorWithZero) {
  std::string received;
  LoopbackCaller line;
  line.Answer([&](int fd) {
    CallerWaitsFor(fd, received, "[Y/N] ");
    CallerSeesTheLineClose(fd, received);
    close(fd);
  });
  ProgramRun run = Run(line, [&] {
    if (sysop.WaitFor("[Y/N] "))
      sysop.Press(
          "\x1b"
          "d");
  });
  line.Join();
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(received.find("The sysop is taking you back to the BBS."), std::string::npos) << received;
  EXPECT_EQ(received.find("Goodbye!"), std::string::npos) << received;
}

}  // namespace
