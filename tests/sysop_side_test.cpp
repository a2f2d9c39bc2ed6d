// The sysop's side of a door against a scripted caller on the emulated COM1
// and the sysop at the local console, in this process on the fixed clock:
// the status line on the local screen's last row, the sysop keys, the chat
// and the caller's page.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gantry/door.h"
#include "platform/host/host_screen.h"
#include "platform/host/host_serial.h"
#include "support/door_caller.h"
#include "support/fixtures.h"

namespace {

// The door each test runs: DoorMain calls it.
std::function<void()> door;

// The caller of these tests, written over the scripted caller's own node
// record: values of their own, so each is seen where it belongs.
const char kName[] = "Ada Lindqvist";
const int kBaud = 14400;

// The local screen's rows: 25 of them, the status line last.
const int kStatusRow = 25;

class SysopSideTest : public ::testing::Test {
 protected:
  void SetUp() override { NewCaller(30); }
  void TearDown() override {
    caller.reset();
    door = nullptr;
  }
  void NewCaller(int minutesLeft) {
    caller.reset();
    caller = std::make_unique<DoorCaller>(minutesLeft);
    records::RecordBytes node = fixtures::DefaultRemoteNodeRecord(1);
    fixtures::SetText(node, records::kNodeRecordFields, "UserName", kName);
    fixtures::SetNumber(node, records::kNodeRecordFields, "BaudRate", kBaud);
    fixtures::SetNumber(node, records::kNodeRecordFields, "TimeLeft", minutesLeft);
    caller->Board().WriteFile("BBS/PCEDOOR.DA1", node.bytes);
    nodeRecord = node.bytes;
  }
  int Run(std::function<void()> logic, std::vector<std::string> args = {"-N1"}) {
    door = std::move(logic);
    return caller->Run(args);
  }
  // The local screen's row as it is at this step of the script.
  DoorCaller& KeepLocalRow(int row, std::string& into) {
    return caller->Do([row, &into] { into = platform::host::ScreenRowText(row); });
  }
  double SecondsSinceStart() const { return caller->SecondsSinceStart(); }
  DoorCaller& KeepSecondsLeft(int32_t& into) {
    return caller->Do([&into] { into = SessionSecondsLeft(); });
  }

  std::unique_ptr<DoorCaller> caller;
  std::vector<uint8_t> nodeRecord;
};

// A door that waits for the caller's keys until "q".
void WaitForQ() {
  while (GetKey() != 'q') {
  }
}

// The same after telling the script it has started.
void ReadyThenWaitForQ() {
  SendLine("ready");
  WaitForQ();
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// ---------------------------------------------------------------------------
// The status line

TEST_F(SysopSideTest, StatusLineShowsTheCallerOnTheLocalScreensLastRow) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool keysOff;  // the door calls SetSysopKeys(false)
    std::vector<const char*> shown;
    const char* notShown;
  };
  const Case cases[] = {
      {"a caller on line",
       {"-N1"},
       false,
       {kName, "Node 1", "30 min left", "14400", "ANSI", "F1 keys"},
       "Local"},
      // No sysop keys without a caller, or with them off: no hint of them.
      {"a local session without ANSI",
       {"-N1", "-L", "-A"},
       false,
       {kName, "Node 1", "30 min left", "Local", "No ANSI"},
       "F1"},
      {"the sysop keys off", {"-N1"}, true, {kName, "Node 1", "30 min left", "14400", "ANSI"}, "F1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewCaller(30);
    std::string status;
    bool keysOff = c.keysOff;
    // A local "q" types for the caller: it is no sysop key.
    caller->WaitForLocal("ready");
    KeepLocalRow(kStatusRow, status).SysopTypes("q");
    EXPECT_EQ(Run(
                  [keysOff] {
                    if (keysOff) SetSysopKeys(false);
                    ReadyThenWaitForQ();
                  },
                  c.args),
              0);
    for (const char* part : c.shown) EXPECT_TRUE(Contains(status, part)) << part << " not in: " << status;
    EXPECT_FALSE(Contains(status, c.notShown)) << status;
    // Drawn apart from the door's colours, over the whole row.
    EXPECT_EQ(platform::host::ScreenCell(80, kStatusRow).attr, 0x70);
    EXPECT_EQ(caller->LocalScreen()[0], "ready");
  }
}

TEST_F(SysopSideTest, DoorOutputScrollsAboveTheStatusLineWhileTheCallersScreenKeepsEveryRow) {
  EXPECT_EQ(Run([] {
              for (int i = 1; i <= 30; ++i) {
                SendText("line ");
                SendLine(std::to_string(i).c_str());
              }
              SendText("end");
            }),
            0);
  std::vector<std::string> local = caller->LocalScreen();
  EXPECT_EQ(local[kStatusRow - 2], "end");
  EXPECT_EQ(local[kStatusRow - 3], "line 30");
  EXPECT_TRUE(Contains(local[kStatusRow - 1], kName)) << local[kStatusRow - 1];
  EXPECT_EQ(caller->Screen().Row(25), "end");
  EXPECT_EQ(caller->Screen().Row(24), "line 30");
}

TEST_F(SysopSideTest, StatusLineFollowsTheTimeAsItCountsDown) {
  std::string atStart, later;
  caller->WaitFor("ready");
  KeepLocalRow(kStatusRow, atStart).Pause(90);
  KeepLocalRow(kStatusRow, later).Type("q");
  EXPECT_EQ(Run(ReadyThenWaitForQ), 0);
  EXPECT_TRUE(Contains(atStart, "30 min left")) << atStart;
  // 30 minutes less a minute and a half: 28 whole minutes and some seconds.
  EXPECT_TRUE(Contains(later, "28 min left")) << later;
}

TEST_F(SysopSideTest, QuietModeAndSetStatusLineFalseLeaveTheLastRowToTheDoor) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool turnedOff;  // the door calls SetStatusLine(false)
  };
  const Case cases[] = {
      {"-Q", {"-N1", "-Q"}, false},
      {"SetStatusLine(false)", {"-N1"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewCaller(30);
    bool turnedOff = c.turnedOff;
    EXPECT_EQ(Run(
                  [turnedOff] {
                    if (turnedOff) SetStatusLine(false);
                    for (int i = 1; i <= 30; ++i) {
                      SendText("line ");
                      SendLine(std::to_string(i).c_str());
                    }
                  },
                  c.args),
              0);
    std::vector<std::string> local = caller->LocalScreen();
    EXPECT_EQ(local[kStatusRow - 2], "line 30");
    EXPECT_EQ(local[kStatusRow - 1], "");
  }
}

TEST_F(SysopSideTest, F1ShowsTheSysopKeysAndF1AgainTheCaller) {
  std::string keys, back;
  caller->WaitFor("ready").SysopKey(kKeyF1).Pause(0.1);
  KeepLocalRow(kStatusRow, keys).SysopKey(kKeyF1).Pause(0.1);
  KeepLocalRow(kStatusRow, back).Type("q");
  EXPECT_EQ(Run(ReadyThenWaitForQ), 0);
  for (const char* part : {"Alt-C", "Alt-H", "Alt-D", "Up", "Down"})
    EXPECT_TRUE(Contains(keys, part)) << part << " not in: " << keys;
  EXPECT_TRUE(Contains(back, kName)) << back;
}

// ---------------------------------------------------------------------------
// The sysop keys

TEST_F(SysopSideTest, AltHHangsUpOnTheCallerAsALostCaller) {
  // While the door ends, DTR is down (a modem hangs up on it); the line the
  // machine holds is cut off as well.
  bool dtrWhileEnding = true;
  caller->WaitFor("ready").SysopAlt('H').Pause(0.5).Do(
      [&] { dtrWhileEnding = platform::host::PeerOutputs(caller->peer).dtr; });
  EXPECT_EQ(Run(ReadyThenWaitForQ), kExitLostCaller);
  EXPECT_FALSE(dtrWhileEnding);
  EXPECT_TRUE(caller->CallEnded());
  EXPECT_EQ(caller->NodeRecordFile(), nodeRecord);
}

TEST_F(SysopSideTest, AltDEndsTheDoorWithZeroAndKeepsTheCaller) {
  caller->WaitFor("ready").SysopAlt('D');
  bool returned = false;
  EXPECT_EQ(Run([&returned] {
              SendLine("ready");
              WaitForQ();
              returned = true;
            }),
            0);
  EXPECT_FALSE(returned);
  EXPECT_FALSE(caller->CallEnded());
  EXPECT_TRUE(Contains(caller->Screen().Text(), "The sysop is taking you back to the BBS."))
      << caller->Screen().Dump();
}

TEST_F(SysopSideTest, UpAndDownGiveAndTakeAMinuteButNeverBelowOneLeft) {
  struct Case {
    const char* name;
    int minutesLeft;
    std::vector<int> keys;
    int32_t secondsLeft;  // right after the keys, the clock standing still
    const char* shown;
  };
  const Case cases[] = {
      {"Up", 30, {kKeyUp}, 31 * 60, "31 min left"},
      {"Up Up Down", 30, {kKeyUp, kKeyUp, kKeyDown}, 31 * 60, "31 min left"},
      {"Down from 30", 30, {kKeyDown}, 29 * 60, "29 min left"},
      {"Down from 2 goes to 1", 2, {kKeyDown, kKeyDown}, 60, "1 min left"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewCaller(c.minutesLeft);
    int32_t secondsLeft = 0;
    std::string status;
    caller->WaitFor("ready");
    for (int key : c.keys) caller->SysopKey(key);
    caller->Pause(0.1);
    KeepSecondsLeft(secondsLeft);
    KeepLocalRow(kStatusRow, status).Type("q");
    EXPECT_EQ(Run(ReadyThenWaitForQ), 0);
    // The keys take a tenth of a second: no whole second.
    EXPECT_EQ(secondsLeft, c.secondsLeft);
    EXPECT_TRUE(Contains(status, c.shown)) << status;
  }
}

TEST_F(SysopSideTest, TheTimeWarningsFollowTheSysopsMinutes) {
  // Three minutes, one taken at once: the two-minute warning comes then.
  // Two given back make four: it comes again two minutes later, and the
  // session ends at four minutes.
  NewCaller(3);
  caller->WaitFor("ready").SysopKey(kKeyDown).WaitFor("You have 2 minutes left.", 1);
  caller->SysopKey(kKeyUp).SysopKey(kKeyUp);
  caller->WaitFor("You have 2 minutes left.", 125).WaitFor("You have 1 minute left.", 65);
  caller->WaitFor("Your time is up.", 65);
  double endedAt = 0;
  EXPECT_EQ(Run(ReadyThenWaitForQ), kExitTimeUp);
  endedAt = caller->SecondsSinceStart();
  EXPECT_NEAR(endedAt, 240, 1);
}

TEST_F(SysopSideTest, WithoutSysopKeysOrWithoutACallerTheLocalKeysTypeForTheDoor) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool keysOff;
  };
  const Case cases[] = {
      {"SetSysopKeys(false)", {"-N1"}, true},
      {"a local session", {"-N1", "-L"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewCaller(30);
    caller->WaitForLocal("ready").SysopAlt('H').SysopAlt('C').SysopKey(kKeyUp).SysopKey(kKeyF1);
    std::vector<int> keys;
    bool keysOff = c.keysOff;
    EXPECT_EQ(Run(
                  [&keys, keysOff] {
                    if (keysOff) SetSysopKeys(false);
                    SendLine("ready");
                    for (int i = 0; i < 4; ++i) keys.push_back(GetKey());
                  },
                  c.args),
              0);
    // Alt-H and Alt-C: 256 + their letters' scan codes, 23h and 2Eh.
    EXPECT_EQ(keys, (std::vector<int>{kKeyExtended + 0x23, kKeyExtended + 0x2E, kKeyUp, kKeyF1}));
    EXPECT_FALSE(caller->CallEnded());
  }
}

// ---------------------------------------------------------------------------
// The chat

TEST_F(SysopSideTest, AChatGoesBothWaysInTwoColoursAndTheDoorGoesOn) {
  caller->WaitFor("ready").SysopAlt('C').WaitFor("chat with you.");
  caller->SysopTypes("Hello, Adx").SysopKey(kKeyBackspace).SysopTypes("a!\r").Pause(0.1);
  caller->Type("hi sysop\r").Pause(0.1).SysopAlt('C').WaitFor("The chat has ended.").Type("q");
  std::string afterChat;
  EXPECT_EQ(Run([&afterChat] {
              SendLine("ready");
              int key = GetKey();
              afterChat = std::string(1, static_cast<char>(key));
            }),
            0);
  // The first key after the chat is the caller's "q": the chat's keys went
  // to the chat.
  EXPECT_EQ(afterChat, "q");
  const CallerTerminal& screen = caller->Screen();
  int sysopRow = 0;
  for (int row = 1; row <= 25; ++row)
    if (screen.Row(row) == "Hello, Ada!") sysopRow = row;
  ASSERT_NE(sysopRow, 0) << screen.Dump();
  EXPECT_EQ(screen.Row(sysopRow + 1), "hi sysop");
  // Light cyan for the sysop, yellow for the caller, on both screens.
  EXPECT_EQ(screen.At(sysopRow, 1).look.foreground, AnsiColour::kCyan);
  EXPECT_TRUE(screen.At(sysopRow, 1).look.bold);
  EXPECT_EQ(screen.At(sysopRow + 1, 1).look.foreground, AnsiColour::kYellow);
  EXPECT_TRUE(screen.At(sysopRow + 1, 1).look.bold);
  std::vector<std::string> local = caller->LocalScreen();
  int localRow = 0;
  for (int row = 1; row < kStatusRow; ++row)
    if (local[row - 1] == "Hello, Ada!") localRow = row;
  ASSERT_NE(localRow, 0);
  EXPECT_EQ(local[localRow], "hi sysop");
  EXPECT_EQ(platform::host::ScreenCell(1, localRow).attr, 0x0B);
  EXPECT_EQ(platform::host::ScreenCell(1, localRow + 1).attr, 0x0E);
}

TEST_F(SysopSideTest, ChatLinesWrapAtTheScreensWidthWithTheWordBeingTyped) {
  // 70 characters, then a word of 15 that does not fit on the line.
  std::string first(69, 'a');
  first += ' ';
  std::string word = "wrappedwordhere";
  caller->WaitFor("ready").SysopAlt('C').WaitFor("chat with you.");
  caller->SysopTypes(first + word + " end").Pause(0.1).SysopAlt('C').WaitFor("The chat has ended.");
  EXPECT_EQ(Run([] {
              SendLine("ready");
              GetKeyWithin(60);
            }),
            0);
  const CallerTerminal& screen = caller->Screen();
  int row = 0;
  for (int r = 1; r <= 25; ++r)
    if (screen.Row(r) == std::string(69, 'a')) row = r;
  ASSERT_NE(row, 0) << screen.Dump();
  EXPECT_EQ(screen.Row(row + 1), word + " end");
  std::vector<std::string> local = caller->LocalScreen();
  bool wrappedLocally = false;
  for (int r = 1; r + 1 < kStatusRow; ++r)
    if (local[r - 1] == std::string(69, 'a') && local[r] == word + " end") wrappedLocally = true;
  EXPECT_TRUE(wrappedLocally);
}

TEST_F(SysopSideTest, TimeInChatCountsNeitherAgainstTheCallersTimeNorTheInactivityTimeOut) {
  int32_t before = 0, after = 0;
  caller->WaitFor("ready");
  KeepSecondsLeft(before).SysopAlt('C').WaitFor("chat with you.").Pause(200).SysopAlt('C');
  caller->WaitFor("The chat has ended.");
  KeepSecondsLeft(after).Type("q");
  EXPECT_EQ(Run([] {
              SetInactivityTimeout(120);
              SetChatEndHook([] { SendLine("redrawn"); });
              ReadyThenWaitForQ();
            }),
            0);
  // 200 s of chat, and the time-out of 120 s did not end the session.
  EXPECT_GE(after, before - 1);
  // The door's hook drew its screen again when the chat had ended.
  EXPECT_TRUE(Contains(caller->Received(), "The chat has ended.\r\nredrawn\r\n")) << caller->Received();
}

// A line half typed when the chat began is shown again below it, and the
// caller goes on typing it.
TEST_F(SysopSideTest, AnInputLineGoesOnAfterTheChat) {
  caller->WaitFor("Name: ").Type("Ad").Pause(0.1).SysopAlt('C').WaitFor("chat with you.");
  caller->SysopTypes("one moment\r").Pause(0.1).SysopAlt('C').WaitFor("The chat has ended.");
  caller->WaitFor("Ad").Type("a\r").WaitFor("Thanks, Ada");
  std::string typed;
  EXPECT_EQ(Run([&typed] {
              char line[40];
              SendText("Name: ");
              InputLine(line, sizeof line);
              typed = line;
              SendText("Thanks, ");
              SendLine(line);
            }),
            0);
  EXPECT_EQ(typed, "Ada");
  EXPECT_TRUE(Contains(caller->Received(), "The chat has ended.\r\nAda\r\n")) << caller->Received();
}

TEST_F(SysopSideTest, ACallerWhoHangsUpInAChatEndsAsALostCaller) {
  caller->WaitFor("ready").SysopAlt('C').WaitFor("chat with you.").HangUp();
  EXPECT_EQ(Run(ReadyThenWaitForQ), kExitLostCaller);
  EXPECT_EQ(caller->NodeRecordFile(), nodeRecord);
}

// ---------------------------------------------------------------------------
// Paging

TEST_F(SysopSideTest, APageAnsweredWithAltCBecomesAChat) {
  caller->WaitFor("Paging the sysop").WaitForLocal(kName).Pause(5).SysopAlt('C').WaitFor("chat with you.");
  caller->Type("are you there?\r")
      .Pause(0.1)
      .SysopTypes("yes\r")
      .Pause(0.1)
      .SysopAlt('C')
      .WaitFor("answered");
  EXPECT_EQ(Run([] { SendLine(PageSysop() ? "answered" : "no answer"); }), 0);
  const std::string& seen = caller->Received();
  EXPECT_TRUE(Contains(seen, "are you there?")) << seen;
  EXPECT_TRUE(Contains(seen, "yes")) << seen;
  EXPECT_FALSE(Contains(seen, "did not answer")) << seen;
  // The local console beeped while the page went on.
  EXPECT_FALSE(platform::host::ToneLog().empty());
}

TEST_F(SysopSideTest, APageNoOneAnswersEndsAfterThirtySecondsAndTellsTheCaller) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    size_t leastTones;  // a beep is two tones, every three seconds
    size_t mostTones;
  };
  const Case cases[] = {
      {"beeping", {"-N1"}, 2 * 9, 2 * 11},
      {"quiet (-Q)", {"-N1", "-Q"}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewCaller(30);
    platform::host::ClearToneLog();
    caller->WaitFor("did not answer", 40).WaitFor("no answer");
    double endedAt = 0;
    bool answered = true;
    EXPECT_EQ(Run(
                  [&] {
                    answered = PageSysop();
                    endedAt = SecondsSinceStart();
                    SendLine(answered ? "answered" : "no answer");
                  },
                  c.args),
              0);
    EXPECT_FALSE(answered);
    EXPECT_NEAR(endedAt, 30, 1);
    size_t tones = platform::host::ToneLog().size();
    EXPECT_GE(tones, c.leastTones);
    EXPECT_LE(tones, c.mostTones);
  }
  // The status line is back once the page is over (-Q has none).
  NewCaller(30);
  caller->WaitFor("did not answer", 40);
  EXPECT_EQ(Run([] { PageSysop(); }), 0);
  EXPECT_TRUE(Contains(caller->LocalScreen()[kStatusRow - 1], "min left"))
      << caller->LocalScreen()[kStatusRow - 1];
}

TEST_F(SysopSideTest, ACallerWhoHangsUpWhilePagingEndsAsALostCaller) {
  caller->WaitFor("Paging the sysop").Pause(3).HangUp();
  EXPECT_EQ(Run([] { PageSysop(); }), kExitLostCaller);
}

}  // namespace

void DoorMain() {
  if (door) door();
}
