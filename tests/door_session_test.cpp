// A door's own arguments and its log, against a scripted caller.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gantry/door.h"
#include "platform/runtime.h"
#include "support/door_caller.h"
#include "support/file_size_limit.h"

namespace {

// Checks which command-line words reach the door and what its log holds after several ways of
// ending. Run builds a new caller, leaves the logic in the global `door` for DoorMain and returns
// the exit code. Tests that script the caller, prepare its folder or put two nodes in it build the
// caller themselves and set `door` before the run. The log is read back from the caller's folder,
// so the caller has to live on until the checks are done.
std::function<void()> door;

class DoorSessionTest : public ::testing::Test {
 protected:
  void TearDown() override {
    caller.reset();
    door = nullptr;
  }
  int Run(std::function<void()> logic, const std::vector<std::string>& args = {"-N1"},
          const CallerSettings& settings = CallerSettings()) {
    caller.reset();
    caller = std::make_unique<DoorCaller>(settings);
    door = std::move(logic);
    return caller->Run(args);
  }
  // The lines of a file in the door's folder, without their CR LF.
  std::vector<std::string> Lines(const std::string& name) const {
    std::ifstream in(caller->Folder() + "/" + name, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      // A bad ending fails the test, but the line is still returned. A missing file gives no
      // lines, so the tests check the count with ASSERT_EQ before they index.
      EXPECT_FALSE(line.empty() || line.back() != '\r') << "a line without its CR LF: " << line;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  std::unique_ptr<DoorCaller> caller;
  const std::string name = fixtures::defaults::kUserName;
};

std::vector<std::string> Arguments() {
  std::vector<std::string> got;
  for (uint8_t i = 0; i < DoorArgumentCount(); ++i) got.push_back(DoorArgument(i));
  return got;
}

TEST_F(DoorSessionTest, WordsThatAreNoSwitchAndAllAfterTwoDashesAreTheDoors) {
  // The first "--" ends the switches and is not passed on, while a second one is an argument: six
  // words in that case give the door four. Where the kit refuses a switch with exit code 2 the
  // door does not run, so not even BOOTH.CFG is seen.
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> arguments;
  } cases[] = {
      {{"-N1"}, 0, {}},
      {{"-N1", "BOOTH.CFG"}, 0, {"BOOTH.CFG"}},
      {{"first", "-N1", "second"}, 0, {"first", "second"}},
      {{"-N1", "--", "-x", "/y", "--", "z"}, 0, {"-x", "/y", "--", "z"}},
      // A dropfile or line switch after "--" is the door's too.
      {{"-N1", "--", "-FDOOR32.SYS", "-P1"}, 0, {"-FDOOR32.SYS", "-P1"}},
      {{"-N1", ""}, 0, {""}},
      // Switches stay the kit's, malformed ones too.
      {{"-N1", "-"}, 2, {}},
      {{"-N12", "BOOTH.CFG"}, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : c.args[0]);
    std::vector<std::string> got;
    // Not empty, so that the check below can tell an answer of "" for the index past the end from
    // a call that was not made.
    std::string past = "unset";
    EXPECT_EQ(Run(
                  [&] {
                    got = Arguments();
                    past = DoorArgument(DoorArgumentCount());
                  },
                  c.args),
              c.exitCode);
    EXPECT_EQ(got, c.arguments);
    if (c.exitCode == 0) EXPECT_EQ(past, "");
  }
}

// One log line: the stamp of the fixed clock (1997-01-05 12:00, the
// seconds as the run went), the node and the text.
std::regex Entry(int node, const std::string& text) {
  // Puts a backslash before each character a regex would read as syntax: "voted |04" becomes
  // "voted \|04". Unescaped, the | would split the pattern into two alternatives, and the ? and [
  // of other entries would not match themselves.
  std::string escaped = std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
  return std::regex("1997-01-05 12:0[0-9]:[0-5][0-9] Node " + std::to_string(node) + ": " + escaped);
}

TEST_F(DoorSessionTest, TheLogHasTheKitsStartAndEndAndTheDoorsLinesWhole) {
  EXPECT_EQ(Run([] {
              WriteLog("voted |04 for @CLS@");
              WriteLog("a line\r\nwith\x1b[2J controls");
            }),
            0);
  // The program is C:\DOORS\DROPSHIM.EXE in the scripted caller's runs.
  std::vector<std::string> lines = Lines("DROPSHIM.LOG");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(std::regex_match(lines[0], Entry(1, "Start: " + name))) << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1], Entry(1, "voted |04 for @CLS@"))) << lines[1];
  EXPECT_TRUE(std::regex_match(lines[2], Entry(1, "a line??with?[2J controls"))) << lines[2];
  EXPECT_TRUE(std::regex_match(lines[3], Entry(1, "End: exit code 0, returned"))) << lines[3];
  EXPECT_EQ(caller->Received(), "");
}

TEST_F(DoorSessionTest, TheEndEntrySaysWhy) {
  struct Case {
    const char* why;
    std::function<void(DoorCaller&)> script;
    std::function<void()> door;
    int exitCode;
  } cases[] = {
      {"returned", [](DoorCaller&) {}, [] { EndDoor(7); }, 7},
      {"lost caller", [](DoorCaller& c) { c.Pause(5).HangUp(); }, [] { GetKey(); }, kExitLostCaller},
      {"inactivity", [](DoorCaller&) {},
       [] {
         SetInactivityTimeout(30);
         GetKey();
       },
       kExitInactive},
      {"error", [](DoorCaller&) {}, [] { platform::RunError(200); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The fixture's Run would build a fresh caller and lose the script, so its steps are done
    // here.
    caller.reset();
    caller = std::make_unique<DoorCaller>();
    c.script(*caller);
    door = c.door;
    EXPECT_EQ(caller->Run(), c.exitCode);
    std::vector<std::string> lines = Lines("DROPSHIM.LOG");
    ASSERT_EQ(lines.size(), 2u);
    // The run-time error is the one case whose Run gives 0; its entry must name the error's own
    // number, 200. EndDoor(7) is logged as "exit code 7, returned", like a plain return.
    std::string end = "End: exit code " + std::to_string(c.exitCode == 0 ? 200 : c.exitCode) + ", " + c.why;
    EXPECT_TRUE(std::regex_match(lines[1], Entry(1, end))) << lines[1];
  }
  // Time up: a caller with a minute left.
  caller.reset();
  caller = std::make_unique<DoorCaller>(CallerSettings{1, 1, "", "", true});
  door = [] {
    // Takes the inactivity limit out, so that the caller's time is what ends the wait in GetKey.
    SetInactivityTimeout(0);
    GetKey();
  };
  EXPECT_EQ(caller->Run(), kExitTimeUp);
  std::vector<std::string> lines = Lines("DROPSHIM.LOG");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(std::regex_match(lines[1], Entry(1, "End: exit code 98, time up"))) << lines[1];
}

TEST_F(DoorSessionTest, SetLogFileMovesTheLogAndTwoNodesShareOne) {
  CallerSettings first;
  first.name = "Ada Lovelace";
  caller = std::make_unique<DoorCaller>(first);
  door = [] {
    SetLogFile("BOOTH.LOG");
    WriteLog("one");
  };
  EXPECT_EQ(caller->Run(), 0);
  CallerSettings second;
  second.node = 2;
  second.name = "Alan Turing";
  {
    // Built on the first caller, so that node 2 writes in the same folder, the one Lines reads
    // below.
    DoorCaller other(second, *caller);
    door = [] {
      SetLogFile("BOOTH.LOG");
      WriteLog("two");
    };
    EXPECT_EQ(other.Run(), 0);
  }
  // The start entries went to the name the log had then.
  std::vector<std::string> moved = Lines("BOOTH.LOG");
  // Each node leaves its own line and the kit's end entry, since SetLogFile moves what the kit
  // writes later too; node 2 adds to the file and does not begin it anew.
  ASSERT_EQ(moved.size(), 4u);
  EXPECT_TRUE(std::regex_match(moved[0], Entry(1, "one"))) << moved[0];
  EXPECT_TRUE(std::regex_match(moved[1], Entry(1, "End: exit code 0, returned"))) << moved[1];
  EXPECT_TRUE(std::regex_match(moved[2], Entry(2, "two"))) << moved[2];
  EXPECT_TRUE(std::regex_match(moved[3], Entry(2, "End: exit code 0, returned"))) << moved[3];
  std::vector<std::string> started = Lines("DROPSHIM.LOG");
  ASSERT_EQ(started.size(), 2u);
  EXPECT_TRUE(std::regex_match(started[0], Entry(1, "Start: Ada Lovelace"))) << started[0];
  EXPECT_TRUE(std::regex_match(started[1], Entry(2, "Start: Alan Turing"))) << started[1];
}

TEST_F(DoorSessionTest, ALogThatCannotBeWrittenNeverEndsTheDoor) {
  // A folder where the log would be: no entry, and the door goes on.
  caller = std::make_unique<DoorCaller>();
  // Made before the run, as the start entry is written before DoorMain. Without the folder the log
  // could be written and the test would show nothing, hence the ASSERT.
  ASSERT_EQ(mkdir((caller->Folder() + "/DROPSHIM.LOG").c_str(), 0755), 0);
  door = [] {
    WriteLog("lost");
    SendText("still here");
  };
  EXPECT_EQ(caller->Run(), 0);
  EXPECT_EQ(caller->Received(), "still here");
}

TEST_F(DoorSessionTest, ADiskTooFullForAnEntryLeavesTheLogAtItsLastWholeLine) {
  caller = std::make_unique<DoorCaller>();
  // Older entries, more than the node files' bytes, so that the limit
  // lets their write-back through.
  std::string before;
  // Each entry is 44 bytes, so 44,000 in all. With a limit ten bytes above that, a new entry fits
  // only as far as its date.
  for (int i = 0; i < 1000; ++i) before += "1997-01-05 11:00:00 Node 3: an older entry\r\n";
  std::string path = caller->Folder() + "/DROPSHIM.LOG";
  std::ofstream(path, std::ios::binary) << before;
  door = [] { SendText("ran"); };
  // Room for the old entry and a few bytes, not for a whole new one.
  int code = WithFileSizeLimit(before.size() + 10, [&] { return caller->Run(); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(caller->Received(), "ran");
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  // Covers the start and the end entry alike: a piece of either would make the file longer.
  EXPECT_EQ(all.str(), before);
}

}  // namespace

// With `door` empty the door returns at once.
void DoorMain() {
  if (door) door();
}
