// The built ONELINER as a BBS runs it, each node its own process with COM1
// bound to a loopback TCP connection and a caller of the test's own at the
// other end, on the real clock: a caller adding a line, two nodes adding at
// the same moment, and a caller who hangs up in the middle of the line.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/fixtures.h"
#include "support/loopback_caller.h"
#include "support/program_run.h"
#include "tools/records/records.h"

namespace {

// Holds both callers until each has reached its line prompt.
class Meeting {
 public:
  explicit Meeting(int parties) : waiting_(parties) {}
  void Arrive() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (--waiting_ <= 0) {
      ready_.notify_all();
      return;
    }
    ready_.wait_for(lock, std::chrono::seconds(20), [this] { return waiting_ <= 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  int waiting_;
};

// The caller: listens on a loopback port for the door's connection, answers
// the question, types its line (or part of it, then hangs up) and reads
// until the door hangs up.
class Caller {
 public:
  Caller(std::string line, bool hangUpMidLine, Meeting* meeting = nullptr)
      : line_(std::move(line)), hangUp_(hangUpMidLine), meeting_(meeting) {
    connection_.Answer([this](int fd) { Serve(fd); });
  }
  std::string Setting() const { return "GANTRY_COM1=" + connection_.Setting(); }
  std::string Received() {
    connection_.Join();
    return received_;
  }

 private:
  // Reads until `text` has come (true) or the door hangs up (false).
  bool WaitFor(int fd, const std::string& text) {
    char buffer[512];
    while (received_.find(text) == std::string::npos) {
      if (!Readable(fd, 20000)) return false;
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      received_.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }
  void Serve(int fd) {
    if (WaitFor(fd, "[Y/N] ")) {
      send(fd, "y", 1, 0);
      if (WaitFor(fd, "> ")) {
        if (meeting_ != nullptr) meeting_->Arrive();
        std::string typed = hangUp_ ? line_.substr(0, line_.size() / 2) : line_ + "\r";
        send(fd, typed.data(), typed.size(), 0);
        if (hangUp_) {
          WaitFor(fd, typed);  // the echo, so the door is inside the line
          close(fd);
          return;
        }
        WaitFor(fd, "Goodbye!");
      }
    }
    WaitFor(fd, "(the door hangs up)");
    close(fd);
  }

  std::string line_;
  bool hangUp_;
  Meeting* meeting_;
  std::string received_;
  LoopbackCaller connection_;  // last: it ends its thread before the members the script uses go
};

class OnelinerRemoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int node : {2, 3}) {
      records::RecordBytes caller = fixtures::DefaultRemoteNodeRecord(node);
      fixtures::SetText(caller, records::kNodeRecordFields, "UserName", "Caller " + std::to_string(node));
      ASSERT_TRUE(bbs.WriteNodeRecord(node, caller));
      records::RecordBytes config = fixtures::DefaultNodeConfig();
      ASSERT_TRUE(records::SetField(config, records::kNodeConfigFields, "PortNumber", 0));
      ASSERT_TRUE(bbs.WriteNodeConfig(node, config));
    }
  }
  ProgramRun Run(int node, const Caller& caller) {
    return RunBuiltProgram("oneliner", {"-N" + std::to_string(node)},
                           {"PCEXPRESS=" + bbs.dir, caller.Setting()}, folder.dir);
  }
  // The lines on the wall as author: text, in the file's order.
  std::vector<std::string> WallLines() {
    std::vector<uint8_t> file = folder.ReadFile("ONELINER.DAT");
    std::vector<std::string> lines;
    for (size_t at = 0; at + 98 <= file.size(); at += 98) {
      const uint8_t* r = file.data() + at;
      lines.push_back(std::string(reinterpret_cast<const char*>(r + 5), r[4]) + ": " +
                      std::string(reinterpret_cast<const char*>(r + 36), r[35]));
    }
    return lines;
  }

  fixtures::TempBbs bbs;
  fixtures::TempBbs folder;  // the door's folder, shared by both nodes
};

TEST_F(OnelinerRemoteTest, ACallerOverTcpAddsALine) {
  Caller caller("Greetings over the wire |07@CLS@", false);
  ProgramRun run = Run(2, caller);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  std::string seen = caller.Received();
  EXPECT_NE(seen.find("On the wall: \x1b[0;37mGreetings over the wire |07@CLS@\r\n"), std::string::npos)
      << seen;
  EXPECT_EQ(WallLines(), (std::vector<std::string>{"Caller 2: Greetings over the wire |07@CLS@"}));
}

TEST_F(OnelinerRemoteTest, TwoNodesAddingAtOnceBothGetOnTheWall) {
  Meeting meeting(2);
  Caller first("from node two", false, &meeting);
  Caller second("from node three", false, &meeting);
  ProgramRun runs[2];
  std::thread other([&] { runs[1] = Run(3, second); });
  runs[0] = Run(2, first);
  other.join();
  EXPECT_EQ(runs[0].exitCode, 0) << runs[0].output;
  EXPECT_EQ(runs[1].exitCode, 0) << runs[1].output;
  std::vector<std::string> lines = WallLines();
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"Caller 2: from node two", "Caller 3: from node three"}));
}

TEST_F(OnelinerRemoteTest, AHangUpInTheMiddleOfTheLineEndsWith99AndAddsNothing) {
  Caller caller("this line is never finished", true);
  ProgramRun run = Run(2, caller);
  EXPECT_EQ(run.exitCode, 99) << run.output;
  EXPECT_NE(run.output.find("No carrier..."), std::string::npos) << run.output;
  EXPECT_TRUE(WallLines().empty());
}

}  // namespace
