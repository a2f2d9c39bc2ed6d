// The kit's reset functions give exactly the values a fresh program starts
// with, so tests that run many programs in one process see no drift between
// the two. The start values are taken in a fresh process (a child that runs
// the test executable anew), everything is changed, reset, and compared.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/console/local_console.h"
#include "kit/session/command_line.h"
#include "kit/session/node_files.h"
#include "kit/base/session_state.h"
#include "kit/session/startup.h"
#include "platform/host/host_screen.h"
#include "platform/screen.h"

namespace {

struct Snapshot {
  uint8_t node;
  std::vector<char> homeDir;
  bool flags[9];
  int16_t minutesLeft;
  platform::DosTime sessionStart;
  uint8_t savedTextAttr, savedVideoMode;
  std::vector<uint8_t> record, config;
  std::vector<char> argument;
  uint8_t colours[3];
  ConsoleSettingsRecord console;

  static Snapshot Take() {
    Snapshot s;
    s.node = Node;
    s.homeDir.assign(HomeDir.chars, HomeDir.chars + HomeDir.length);
    bool flags[9] = {NodeRecordRead, NodeConfigRead, AnsiOn,    LocalMode,     CarrierCheck,
                     QuietMode,      TimeLimitOn,    MonoScreen, HomeDirTooLong};
    std::memcpy(s.flags, flags, sizeof flags);
    s.minutesLeft = MinutesLeft;
    s.sessionStart = SessionStart;
    s.savedTextAttr = SavedTextAttr;
    s.savedVideoMode = SavedVideoMode;
    s.record.assign(NodeRecord.Bytes, NodeRecord.Bytes + sizeof NodeRecord.Bytes);
    s.config.assign(NodeConfig.Bytes, NodeConfig.Bytes + sizeof NodeConfig.Bytes);
    s.argument.assign(ArgumentBuffer.chars, ArgumentBuffer.chars + ArgumentBuffer.length);
    s.colours[0] = DisplayColour1;
    s.colours[1] = DisplayColour2;
    s.colours[2] = DisplayColour3;
    s.console = ConsoleSettings;
    return s;
  }
};

bool Same(const Snapshot& a, const Snapshot& b) {
  return a.node == b.node && a.homeDir == b.homeDir && std::memcmp(a.flags, b.flags, sizeof a.flags) == 0 &&
         a.minutesLeft == b.minutesLeft && a.sessionStart.hour == b.sessionStart.hour &&
         a.sessionStart.minute == b.sessionStart.minute && a.sessionStart.second == b.sessionStart.second &&
         a.sessionStart.hundredths == b.sessionStart.hundredths && a.savedTextAttr == b.savedTextAttr &&
         a.savedVideoMode == b.savedVideoMode && a.record == b.record && a.config == b.config &&
         a.argument == b.argument && std::memcmp(a.colours, b.colours, sizeof a.colours) == 0 &&
         std::memcmp(&a.console, &b.console, sizeof a.console) == 0;
}

void ChangeEverything() {
  Node = 7;
  HomeDir.Assign("C:\\BBS\\");
  NodeRecordRead = NodeConfigRead = AnsiOn = QuietMode = MonoScreen = HomeDirTooLong = true;
  LocalMode = CarrierCheck = TimeLimitOn = false;
  MinutesLeft = -5;
  SessionStart = platform::DosTime{21, 14, 5, 37};
  SavedTextAttr = 0x1E;
  SavedVideoMode = 7;
  std::memset(NodeRecord.Bytes, 0xAA, sizeof NodeRecord.Bytes);
  std::memset(NodeConfig.Bytes, 0x55, sizeof NodeConfig.Bytes);
  ArgumentBuffer.Assign("-N3");
  DisplayColour1 = DisplayColour2 = DisplayColour3 = 9;
  ConsoleSettings = ConsoleSettingsRecord{false, true, true, true, 40, 10};
}

void CheckResetsGiveTheStartValues() {
  Snapshot start = Snapshot::Take();
  ChangeEverything();
  if (Same(start, Snapshot::Take())) {
    std::fprintf(stderr, "the change changed nothing\n");
    std::_Exit(2);
  }
  ResetSessionState();
  ResetNodeFiles();
  ResetCommandLine();
  ResetDisplayColours();
  ConsoleReset();
  bool same = Same(start, Snapshot::Take());
  if (!same) std::fprintf(stderr, "a reset value differs from the start value\n");
  std::fflush(stderr);
  std::_Exit(same ? 0 : 1);
}

TEST(KitResets, GiveTheValuesOfAFreshProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CheckResetsGiveTheStartValues(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
