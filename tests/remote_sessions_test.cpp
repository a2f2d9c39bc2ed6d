// Both programs for a node with a caller on line, run as their own processes
// with COM1 (or the FOSSIL's port 0) bound to a loopback TCP connection, and
// a caller of the test's own at the other end: one that answers the ANSI
// probe with a cursor report, one that stays silent, one that hangs up in
// the middle of the probe. These run on the real clock, since the caller
// answers in real time.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "support/fixtures.h"
#include "support/loopback_caller.h"
#include "support/program_run.h"
#include "tools/records/records.h"

namespace {

using records::RecordBytes;

// The far end of the line: listens on a loopback port for the program's
// connection, then acts as the caller until the program hangs up.
class TestCaller {
 public:
  // HangsUp closes after `hangUpAfter` bytes; Resets does the same with a
  // reset; Floods sends 100 KB and closes without reading a byte.
  enum class Kind { AnswersTheProbe, Silent, HangsUp, Resets, Floods };

  explicit TestCaller(Kind kind, size_t hangUpAfter = 0) : kind_(kind), hangUpAfter_(hangUpAfter) {
    line_.Answer([this](int line) { Serve(line); });
  }

  std::string Setting() const { return line_.Setting(); }
  // What the program sent, once it has ended.
  std::string Received() {
    line_.Join();
    return received_;
  }

 private:
  // Waits for the descriptor, at most half a minute: a program that never
  // ends the call ends the caller instead of hanging the test.
  static bool Readable(int fd) { return ::Readable(fd, 30000); }

  void Serve(int line) {
    if (kind_ == Kind::Floods) {
      std::string flood(100 * 1000, 'x');
      for (size_t at = 0; at < flood.size();) {
        ssize_t n = send(line, flood.data() + at, flood.size() - at, MSG_NOSIGNAL);
        if (n <= 0) break;
        at += static_cast<size_t>(n);
      }
      close(line);
      return;
    }
    bool leaves = kind_ == Kind::HangsUp || kind_ == Kind::Resets;
    if (leaves && hangUpAfter_ == 0) return Leave(line);
    const std::string cursorRequest = "\x1b[6n";
    char buffer[256];
    while (Readable(line)) {
      ssize_t n = recv(line, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i) {
        received_.push_back(buffer[i]);
        if (leaves && received_.size() == hangUpAfter_) return Leave(line);
        if (kind_ == Kind::AnswersTheProbe && received_.size() >= cursorRequest.size() &&
            received_.compare(received_.size() - cursorRequest.size(), cursorRequest.size(), cursorRequest) ==
                0) {
          const char report[] = "\x1b[12;40R";
          send(line, report, sizeof report - 1, 0);
        }
      }
    }
    close(line);
  }
  void Leave(int line) {
    if (kind_ == Kind::Resets) {
      linger abort{1, 0};
      setsockopt(line, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    close(line);
  }

  Kind kind_;
  size_t hangUpAfter_;
  std::string received_;
  LoopbackCaller line_;  // last: it ends its thread before the members the script uses go
};

std::vector<std::string> Lines(const std::vector<uint8_t>& bytes) { return fixtures::DropfileLines(bytes); }

const std::string kProbe = std::string(" \xFE") + "\x1b[6n";

class RemoteSessionsTest : public ::testing::Test {
 protected:
  // Node 2: a caller on line, on port 0, through driver `commDriver`, in a
  // node record file longer than its record.
  void WriteRemoteNode(uint8_t commDriver) {
    fixtures::RemoteNodeFiles node;
    ASSERT_TRUE(fixtures::WriteRemoteNode(bbs, 2, commDriver, true, &node));
    caller = node.record;
    configBytes = node.config.bytes;
  }
  ProgramRun Run(const std::string& program, const std::vector<std::string>& lineSettings) {
    std::vector<std::string> env = {"PCEXPRESS=" + bbs.dir};
    env.insert(env.end(), lineSettings.begin(), lineSettings.end());
    return RunBuiltProgram(program, {"-N2"}, env, door.dir);
  }
  void ExpectNodeFilesWrittenBack() {
    EXPECT_EQ(bbs.ReadFile(fixtures::NodeRecordName(2)), caller.bytes);
    EXPECT_EQ(bbs.ReadFile(fixtures::NodeConfigName(2)), configBytes);
  }
  std::string GraphicsLine() {
    std::vector<std::string> lines = Lines(door.ReadFile("DOOR.SYS"));
    return lines.size() == 52 ? lines[19] : "(no DOOR.SYS of 52 lines)";
  }

  fixtures::TempBbs bbs;
  fixtures::TempBbs door;
  RecordBytes caller;
  std::vector<uint8_t> configBytes;
};

// The graphics line of DOOR.SYS is what the caller's terminal makes of the
// probe, whichever driver carries the line.
struct CallerKind {
  const char* name;
  uint8_t commDriver;
  const char* lineSetting;  // the variable that binds the driver's port to the caller
  TestCaller::Kind kind;
  const char* graphicsLine;
};
void PrintTo(const CallerKind& c, std::ostream* out) { *out << c.name; }
const CallerKind kCallerKinds[] = {
    {"terminal answers on the UART", 1, "GANTRY_COM1", TestCaller::Kind::AnswersTheProbe, "GR"},
    {"silent caller on the UART", 1, "GANTRY_COM1", TestCaller::Kind::Silent, "NG"},
    {"terminal answers on the FOSSIL", 3, "GANTRY_FOSSIL_COM1", TestCaller::Kind::AnswersTheProbe, "GR"},
};
class ACallerOnLine : public RemoteSessionsTest, public ::testing::WithParamInterface<CallerKind> {};

TEST_P(ACallerOnLine, GetsTheGraphicsLineOfWhatTheTerminalAnswers) {
  const CallerKind& c = GetParam();
  WriteRemoteNode(c.commDriver);
  TestCaller line(c.kind);
  ProgramRun run = Run("dropshim", {std::string(c.lineSetting) + "=" + line.Setting()});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(GraphicsLine(), c.graphicsLine);
  EXPECT_EQ(line.Received(), kProbe + kProbe);
  ExpectNodeFilesWrittenBack();
}
INSTANTIATE_TEST_SUITE_P(RemoteSessionsTest, ACallerOnLine, ::testing::ValuesIn(kCallerKinds));

TEST_F(RemoteSessionsTest, ACallerWhoHangsUpDuringTheProbeEndsTheRunWith99) {
  WriteRemoteNode(1);
  // Gone after the first probe's mark: the next text finds no carrier.
  TestCaller line(TestCaller::Kind::HangsUp, 2);
  ProgramRun run = Run("dropshim", {"GANTRY_COM1=" + line.Setting()});
  EXPECT_EQ(run.exitCode, 99);
  EXPECT_NE(run.output.find("No carrier..."), std::string::npos) << run.output;
  EXPECT_FALSE(door.Exists("DOOR.SYS"));
  EXPECT_EQ(line.Received(), kProbe.substr(0, 2));
  ExpectNodeFilesWrittenBack();
}

TEST_F(RemoteSessionsTest, DropinfoForACallerOnLine) {
  WriteRemoteNode(1);
  TestCaller line(TestCaller::Kind::Silent);
  ProgramRun run = Run("dropinfo", {"GANTRY_COM1=" + line.Setting()});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  std::vector<std::string> lines = Lines(door.ReadFile("DORINFO.DEF"));
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[3], "COM1");
  EXPECT_EQ(line.Received(), "");  // DORINFO.DEF needs nothing of the caller
  ExpectNodeFilesWrittenBack();
}

TEST_F(RemoteSessionsTest, AFossilNodeWithoutAFossil) {
  WriteRemoteNode(3);
  ProgramRun run = Run("dropshim", {});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.output.find("Failed to open port: 2950"), std::string::npos) << run.output;
  EXPECT_FALSE(door.Exists("DOOR.SYS"));
  ExpectNodeFilesWrittenBack();
}

// A caller gone at any byte of the probe, by a hang-up or a reset, and one
// who floods the line and leaves without reading, are lost callers: "No
// carrier...", 99, no DOOR.SYS (an old one is erased), node files written
// back. The runs go at once, each its own board and caller.
TEST_F(RemoteSessionsTest, ACallerGoneAnywhereInTheProbeIsALostCaller) {
  struct Case {
    TestCaller::Kind kind;
    size_t after;  // bytes of the probe the caller took
  };
  std::vector<Case> cases;
  for (size_t after = 0; after <= 2 * kProbe.size(); ++after)
    cases.push_back({TestCaller::Kind::HangsUp, after});
  for (size_t after : {size_t{2}, size_t{7}, size_t{12}}) cases.push_back({TestCaller::Kind::Resets, after});
  cases.push_back({TestCaller::Kind::Floods, 0});

  struct Outcome {
    ProgramRun run;
    std::string received;
    bool doorSys = true;
    bool writtenBack = false;
  };
  std::vector<Outcome> outcomes(cases.size());
  std::vector<std::thread> runs;
  for (size_t i = 0; i < cases.size(); ++i) {
    runs.emplace_back([&, i] {
      fixtures::TempBbs board, doorDir;
      fixtures::RemoteNodeFiles node;
      EXPECT_TRUE(fixtures::WriteRemoteNode(board, 2, 1, true, &node));
      doorDir.WriteFile("DOOR.SYS", {'o', 'l', 'd', '\r', '\n'});
      TestCaller caller(cases[i].kind, cases[i].after);
      outcomes[i].run = RunBuiltProgram(
          "dropshim", {"-N2"}, {"PCEXPRESS=" + board.dir, "GANTRY_COM1=" + caller.Setting()}, doorDir.dir);
      outcomes[i].received = caller.Received();
      outcomes[i].doorSys = doorDir.Exists("DOOR.SYS");
      outcomes[i].writtenBack = board.ReadFile(fixtures::NodeRecordName(2)) == node.record.bytes &&
                                board.ReadFile(fixtures::NodeConfigName(2)) == node.config.bytes;
    });
  }
  for (std::thread& run : runs) run.join();
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const Outcome& o = outcomes[i];
    SCOPED_TRACE((c.kind == TestCaller::Kind::Floods   ? std::string("flood")
                  : c.kind == TestCaller::Kind::Resets ? "reset after " + std::to_string(c.after)
                                                       : "hang-up after " + std::to_string(c.after)) +
                 "; output: " + o.run.output);
    EXPECT_EQ(o.run.exitCode, 99);
    EXPECT_NE(o.run.output.find("No carrier..."), std::string::npos);
    EXPECT_FALSE(o.doorSys);
    EXPECT_TRUE(o.writtenBack);
    if (c.kind != TestCaller::Kind::Floods) EXPECT_EQ(o.received, (kProbe + kProbe).substr(0, c.after));
  }
}

}  // namespace
