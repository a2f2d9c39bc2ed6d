// The output path and the byte output below it: what reaches the caller's
// port and the local screen, the carrier check, the code modes, input, the
// ANSI probe, the time-slice wait and clearing the screen.
#include "kit/output/output_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/base/session_state.h"
#include "kit/base/time_slice.h"
#include "kit/console/local_console.h"
#include "kit/output/byte_output.h"
#include "kit/session/node_files.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_runtime.h"
#include "platform/host/host_screen.h"
#include "platform/screen.h"
#include "support/fake_port.h"

namespace {

using platform::host::ScreenCell;
using platform::host::ScreenRowText;

const std::string E = "\x1b[";

TextView ViewOf(const std::string& s) { return TextView{s.data(), static_cast<uint8_t>(s.size())}; }

void SetUserName(const std::string& name) {
  SetImageString(NodeRecord.Bytes, NodeRecordLayout::UserName.Offset, 30, ViewOf(name));
}

class OutputPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    line = &fake_port::BeginRemoteOutput();
    platform::host::ClearKeys();
    platform::host::ClearToneLog();
    platform::host::SetFixedClock(1997, 1, 5, 12, 0, 0, 0);
    for (uint8_t& b : NodeRecord.Bytes) b = 0;
    SetUserName("Ann");
  }
  void TearDown() override {
    fake_port::Remove();
    CodeMode = 4;
    platform::host::ClearKeys();
  }
  fake_port::Line* line = nullptr;
};

TEST_F(OutputPathTest, EmptyLineSendsAndShowsTheLineEndOnly) {
  SendLine(View(""));
  EXPECT_EQ(line->sent, "\r\n");
  EXPECT_EQ(platform::WhereX(), 1);
  EXPECT_EQ(platform::WhereY(), 2);
  SendNewLine();
  EXPECT_EQ(line->sent, "\r\n\r\n");
  EXPECT_EQ(platform::WhereY(), 3);
}

TEST_F(OutputPathTest, CodeModeSelectsTheExpansions) {
  const std::string text = "|01A@USERNAME@@X07";
  const std::string pipe = E + "0;34m";
  const std::string x = E + "0m" + E + "0;37m";
  struct Case {
    uint8_t mode;
    std::string sent;
  } cases[] = {
      {0, text},
      {1, pipe + "A@USERNAME@@X07"},
      {2, "|01AAnn@X07"},
      {3, "|01A@USERNAME@" + x},
      {4, pipe + "AAnn" + x},
      {5, text},
      {255, text},
  };
  for (const Case& c : cases) {
    CodeMode = c.mode;
    line->sent.clear();
    SendText(ViewOf(text));
    EXPECT_EQ(line->sent, c.sent) << int(c.mode);
  }
}

TEST_F(OutputPathTest, CodesAreRemovedWithAnsiOff) {
  AnsiOn = false;
  SendLine(View("|07Usage"));
  EXPECT_EQ(line->sent, "Usage\r\n");
  EXPECT_EQ(ScreenRowText(1), "Usage");
}

TEST_F(OutputPathTest, ColoursReachTheLocalScreenThroughTheInterpreter) {
  SendText(View("|14Hi"));
  EXPECT_EQ(ScreenRowText(1), "Hi");
  EXPECT_EQ(ScreenCell(1, 1).attr, 0x0E);
}

TEST_F(OutputPathTest, MacroValuesTakeXColoursButNotPipeCodes) {
  SetUserName("@X0C|07Bob");
  SendText(View("@USERNAME@"));
  EXPECT_EQ(line->sent, E + "0m" + E + "1;31m|07Bob");
  EXPECT_EQ(ScreenRowText(1), "|07Bob");
}

TEST_F(OutputPathTest, QuietModeKeepsBellsFromTheLocalScreenOnly) {
  QuietMode = true;
  SendText(View("a\a\ab\a"));
  EXPECT_EQ(line->sent, "a\a\ab\a");
  EXPECT_EQ(ScreenRowText(1), "ab");
  EXPECT_TRUE(platform::host::ToneLog().empty());

  QuietMode = false;
  SendText(View("\a"));
  EXPECT_FALSE(platform::host::ToneLog().empty());
}

TEST_F(OutputPathTest, TheLineEndIsCutAtTheCapacity) {
  struct Case {
    size_t length;
    std::string end;
  } cases[] = {{253, "\r\n"}, {254, "\r"}, {255, ""}};
  for (const Case& c : cases) {
    line->sent.clear();
    std::string text(c.length, 'x');
    SendLine(ViewOf(text));
    EXPECT_EQ(line->sent, text + c.end) << c.length;
  }
}

TEST_F(OutputPathTest, LocalModeSendsNothingToThePort) {
  LocalMode = true;
  CarrierCheck = false;
  SendLine(View("|07Local"));
  ClearScreen();
  EXPECT_EQ(line->sent, "");
  EXPECT_EQ(line->transmitPolls, 0);
  EXPECT_EQ(line->carrierQueries, 0);
}

TEST_F(OutputPathTest, CarrierIsTestedOnlyWhenCarrierCheckIsOn) {
  line->carrier = false;
  CarrierCheck = false;
  SendText(View("x"));
  EXPECT_EQ(line->sent, "x");
  EXPECT_EQ(line->carrierQueries, 0);

  CarrierCheck = true;
  line->carrier = true;
  SendText(View("y"));
  EXPECT_EQ(line->sent, "xy");
  EXPECT_EQ(line->carrierQueries, 1);
}

// Each of the three operations ends the program when the carrier is gone.
void (*lostCarrierCall)() = nullptr;
void SendAfterCarrierLoss() {
  fake_port::Current().carrier = false;
  lostCarrierCall();
}

TEST_F(OutputPathTest, LostCarrierEndsTheProgramWithNothingSent) {
  void (*calls[])() = {
      [] { SendLine(View("|07lost")); },
      [] { SendText(View("lost")); },
      [] { SendNewLine(); },
  };
  for (auto call : calls) {
    platform::host::ScreenReset();
    fake_port::Install();
    lostCarrierCall = call;
    const char* argv[] = {"C:\\DOORS\\DOOR.EXE"};
    EXPECT_EQ(platform::host::RunProgram(SendAfterCarrierLoss, 1, argv), 99);
    EXPECT_EQ(fake_port::Current().sent, "");
    // The message is the run time's own line, not passed through the interpreter.
    EXPECT_EQ(ScreenRowText(1), "No carrier...");
    EXPECT_EQ(ScreenRowText(2), "");
    EXPECT_EQ(platform::WhereY(), 2);
  }
}

TEST_F(OutputPathTest, SetColourSendsTheSequenceWhenAnsiIsOn) {
  SetColour(7, 0);
  SetColour(14, 1);
  SetColour(143, 7);
  EXPECT_EQ(line->sent, E + "0;37;40m" + E + "0;1;33;44m" + E + "5;1;37;47m");
  line->sent.clear();
  AnsiOn = false;
  SetColour(14, 1);
  EXPECT_EQ(line->sent, "");
}

TEST_F(OutputPathTest, InputWaitingAndDiscardInput) {
  EXPECT_FALSE(InputWaiting());
  line->charsWaiting = 2;
  EXPECT_TRUE(InputWaiting());
  LocalMode = true;
  EXPECT_FALSE(InputWaiting());  // the port is not asked in local mode
  platform::host::PushKeys({'a', 0, 59, 'b'});
  EXPECT_TRUE(InputWaiting());

  DiscardInput();  // local mode: keys only
  EXPECT_FALSE(platform::KeyPressed());
  EXPECT_EQ(line->inputFlushes, 0);
  EXPECT_EQ(line->charsWaiting, 2);

  LocalMode = false;
  platform::host::PushKeys({'c'});
  DiscardInput();
  EXPECT_FALSE(platform::KeyPressed());
  EXPECT_EQ(line->inputFlushes, 1);
  EXPECT_FALSE(InputWaiting());
}

TEST_F(OutputPathTest, DetectAnsiInLocalModeAsksTheConsoleDriver) {
  LocalMode = true;
  CarrierCheck = false;
  platform::host::SetAnsiDriverInstalled(true);
  EXPECT_TRUE(DetectAnsi());
  platform::host::SetAnsiDriverInstalled(false);
  EXPECT_FALSE(DetectAnsi());
  EXPECT_EQ(line->sent, "");
  EXPECT_EQ(platform::host::VirtualMilliseconds(), 0u);
  platform::host::UseDefaultAnsiDriver();
}

TEST_F(OutputPathTest, DetectAnsiProbesTheCallerTwice) {
  const std::string probe = std::string(" \xFE") + E + "6n";
  struct Case {
    const char* name;
    int charsWaiting;
    std::vector<uint8_t> keys;
    bool expected;
  } cases[] = {
      {"no reply", 0, {}, false},
      {"a reply waiting", 6, {}, true},
      {"a local key", 0, {'k'}, true},
  };
  for (const Case& c : cases) {
    line = &fake_port::Install();
    line->charsWaiting = c.charsWaiting;
    platform::host::ClearKeys();
    platform::host::PushKeys(c.keys);
    platform::host::SetFixedClock(1997, 1, 5, 12, 0, 0, 0);
    EXPECT_EQ(DetectAnsi(), c.expected) << c.name;
    EXPECT_EQ(line->sent, probe + probe) << c.name;
    EXPECT_EQ(platform::host::VirtualMilliseconds(), 2000u) << c.name;
    // The reply is thrown away afterwards.
    EXPECT_EQ(line->inputFlushes, 1) << c.name;
    EXPECT_FALSE(platform::KeyPressed()) << c.name;
  }
}

TEST_F(OutputPathTest, SendByteWaitsForThePortAndReleasesTheTimeSlice) {
  line->busyPolls = 3;
  SendByte('z');
  EXPECT_EQ(line->sent, "z");
  EXPECT_EQ(line->transmitPolls, 4);
  platform::host::TimeSliceCounts released = platform::host::TimeSliceReleases();
  EXPECT_EQ(released.int15, 3u);
  EXPECT_EQ(released.int2F, 3u);

  GiveUpTimeSlice();
  released = platform::host::TimeSliceReleases();
  EXPECT_EQ(released.int15, 4u);
  EXPECT_EQ(released.int2F, 4u);
}

TEST_F(OutputPathTest, ClearScreenClearsAndHomesOrSendsAFormFeedWithoutAnsi) {
  // Clear and home: a terminal other than ANSI.SYS leaves the cursor where
  // it was on ESC[2J alone.
  struct Case {
    bool ansi;
    std::string sent;
  } cases[] = {{true, E + "2J" + E + "H"}, {false, ""}};
  for (const Case& c : cases) {
    AnsiOn = c.ansi;
    line->sent.clear();
    line->carrier = false;  // no carrier check here
    platform::WriteStdOut("old", 3);
    ClearScreen();
    EXPECT_EQ(line->sent, c.sent) << c.ansi;
    EXPECT_EQ(line->carrierQueries, 0);
    EXPECT_EQ(ScreenRowText(1), "");
    EXPECT_EQ(platform::WhereX(), 1);
    EXPECT_EQ(platform::WhereY(), 1);
  }

  LocalMode = true;
  line->sent.clear();
  platform::WriteStdOut("old", 3);
  ClearScreen();
  EXPECT_EQ(line->sent, "");
  EXPECT_EQ(ScreenRowText(1), "");
}

}  // namespace
