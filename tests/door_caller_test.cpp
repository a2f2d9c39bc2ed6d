// The scripted caller of the door tests itself: a step that never comes
// fails the test with the caller's screen and ends the call at its bound,
// steps left when the door ends fail it, keys go out as a terminal sends
// them, and a cursor position request is answered with the caller's cursor.
#include "support/door_caller.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gantry/door.h"
#include "kit/comm/driver_table.h"
#include "platform/host/devices/machine_events.h"
#include "platform/host/devices/machine_time.h"

namespace {

// RunDoor fills this and DoorMain, at the end of the file, calls it.
std::function<void()> door;

// The body is held only while the call runs, since it may refer to locals of the test that passed
// it.
int RunDoor(DoorCaller& caller, std::function<void()> logic) {
  door = std::move(logic);
  int code = caller.Run();
  door = nullptr;
  return code;
}

// The macro catches the failure raised inside it and checks that its message contains this text.
// Steps are counted from 1, so "Goodbye" is step 2. "Choice: " is eight characters with its space,
// which puts the cursor in column 9.
TEST(DoorCallerTest, AWaitThatNeverEndsFailsWithTheScreenAndHangsUp) {
  DoorCaller caller;
  caller.WaitFor("Menu").WaitFor("Goodbye", 10);
  int code = 0;
  EXPECT_NONFATAL_FAILURE(code = RunDoor(caller,
                                         [] {
                                           SendLine("Menu");
                                           SendText("|14Choice: ");
                                           for (;;) GetKey();
                                         }),
                          "step 2 of the caller's script, 10.0 s into the call: the caller waited 10 s for "
                          "\"Goodbye\" in vain\nthe caller's terminal shows:\n 1|Menu\n 2|Choice:\n"
                          "cursor at row 2, column 9");
  // After the failed wait the caller hangs up, and that is what gets the door out of its endless
  // loop.
  EXPECT_EQ(code, kExitLostCaller);
  EXPECT_NEAR(caller.SecondsSinceStart(), 10.0, 0.2);
}

// The first wait succeeds and the other two steps are left over. They are listed with their
// arguments, including the 30 s a wait gets when no limit is given. The door's own exit code stays
// 0: the failure belongs to the test, not to the session.
TEST(DoorCallerTest, StepsLeftWhenTheDoorEndsFailTheTest) {
  DoorCaller caller;
  caller.WaitFor("Hello").WaitFor("never").Type("x");
  int code = -1;
  EXPECT_NONFATAL_FAILURE(code = RunDoor(caller, [] { SendLine("Hello"); }),
                          "the door ended (exit code 0) before the caller's script did; left:\n"
                          "  WaitFor(\"never\", 30)\n  Type(\"x\")");
  EXPECT_EQ(code, 0);
}

TEST(DoorCallerTest, AWaitLooksOnlyAfterTheTextTheLastOneFound) {
  // "Name:" shows twice; the second wait must see the second one, after the
  // caller typed the first answer.
  DoorCaller caller;
  // Each answer is two keys, the letter and its Enter, so the door reads twice per prompt. Reading
  // once would leave the Enter to answer the next prompt.
  caller.WaitFor("Name:").Type("a\r").WaitFor("Name:").Type("b\r");
  std::vector<int> keys;
  EXPECT_EQ(RunDoor(caller,
                    [&] {
                      for (int i = 0; i < 2; ++i) {
                        SendText("Name:");
                        keys.push_back(GetKey());
                        keys.push_back(GetKey());
                      }
                    }),
            0);
  EXPECT_EQ(keys, (std::vector<int>{'a', 13, 'b', 13}));
  // GetKey does not echo, so the two prompts stand side by side without the answers.
  EXPECT_EQ(caller.Screen().Row(1), "Name:Name:");
}

// The text goes out in pieces with colour changes between them, but the wait is matched against
// the plain characters. The k has no wait before it and is kept until the door's first GetKey.
TEST(DoorCallerTest, AWaitSeesTheTextThroughColourSequencesAndTheSysopSeesItToo) {
  DoorCaller caller;
  caller.Type("k").WaitFor("Hello, Ann! Bye");
  int key = 0;
  EXPECT_EQ(RunDoor(caller,
                    [&] {
                      key = GetKey();
                      SendText("|11Hello, |15Ann|07! ");
                      SetColour(kYellow, kBlue);
                      SendLine("Bye");
                    }),
            0);
  EXPECT_EQ(key, 'k') << "keys typed before the door started";
  EXPECT_EQ(caller.Screen().Row(1), "Hello, Ann! Bye");
  // The local screen's rows count from 0, the caller's from 1.
  EXPECT_EQ(caller.LocalScreen()[0], "Hello, Ann! Bye") << "the sysop sees what the caller sees";
  // "Hello, Ann! " fills twelve columns, so column 13 is the B of Bye, the first character in the
  // new colours.
  EXPECT_TRUE(caller.Screen().At(1, 13).look ==
              (CellLook{AnsiColour::kYellow, AnsiColour::kBlue, true, false}));
}

// The keys make a round trip: the script turns each code into what a terminal sends, and GetKey
// must turn that back into the same code.
TEST(DoorCallerTest, KeysGoOutAsATerminalSendsThem) {
  const int named[] = {kKeyUp,     kKeyDown,   kKeyRight,  kKeyLeft,     kKeyHome, kKeyEnd,
                       kKeyInsert, kKeyDelete, kKeyPageUp, kKeyPageDown, kKeyF1,   kKeyF4,
                       kKeyF5,     kKeyF8,     kKeyF10,    kKeyEnter,    'q'};
  DoorCaller caller;
  caller.WaitFor("Keys?");
  for (int key : named) caller.Key(key);
  std::vector<int> got;
  EXPECT_EQ(RunDoor(caller,
                    [&] {
                      // The prompt releases the keys, as the script waits for it first. The count
                      // comes from the array, so a key added there is read as well.
                      SendText("Keys?");
                      while (got.size() < sizeof named / sizeof named[0]) got.push_back(GetKey());
                    }),
            0);
  EXPECT_EQ(got, std::vector<int>(std::begin(named), std::end(named)));
}

// The cursor is put at row 12, column 34, and "here" moves it four columns on to 38. The answer
// reports that place, not the one the door asked for last.
TEST(DoorCallerTest, ACursorRequestIsAnsweredWithTheCallersCursor) {
  DoorCaller caller;
  caller.AnswerCursorRequest();
  std::string answer;
  EXPECT_EQ(RunDoor(caller,
                    [&] {
                      SendText("\x1b[2J\x1b[12;34Hhere\x1b[6n");
                      // The answer is no key: read it from the port as it comes.
                      for (int i = 0; i < 100 && answer.size() < 8; ++i) {
                        // Each pass moves the emulated machine on by 1 ms so that bytes can
                        // arrive. A hundred passes limit the wait to 0.1 s, and the loop stops
                        // early at eight bytes, the length of the expected answer.
                        platform::host::RunMachineUntil(platform::host::MachineNanoseconds() + 1000000);
                        while (CharReady(KitPort)) {
                          uint8_t ch = 0;
                          // The driver is read directly because GetKey drops terminal reports
                          // whole.
                          ActiveDriver.GetChar(KitPort, ch);
                          answer += static_cast<char>(ch);
                        }
                      }
                    }),
            0);
  EXPECT_EQ(answer, "\x1b[12;38R");
}

// The three seconds run from the moment the caller sees "Wait", which the door sends at its start.
// The node record must be back in its file after a hang-up too.
TEST(DoorCallerTest, AHangUpEndsTheCallAtItsMoment) {
  DoorCaller caller;
  caller.WaitFor("Wait").Pause(3).HangUp();
  EXPECT_EQ(RunDoor(caller,
                    [] {
                      SendLine("Wait");
                      for (;;) GetKey();
                    }),
            kExitLostCaller);
  EXPECT_NEAR(caller.SecondsSinceStart(), 3.0, 0.2);
  EXPECT_EQ(caller.NodeRecordFile(), caller.NodeRecord().bytes);
}

// The three rows use different nodes, times and names, so a value left over from an earlier caller
// would not match.
TEST(DoorCallerTest, TheCallerIsWhoTheTestSaysWithTheTimeAndTerminalItSays) {
  struct Case {
    CallerSettings settings;
    std::string name, alias;
    bool ansi;
  } cases[] = {
      {CallerSettings{1, 45, "", "", true}, fixtures::defaults::kUserName, fixtures::defaults::kUserName,
       true},
      {CallerSettings{3, 20, "Grace Hopper", "", false}, "Grace Hopper", "Grace Hopper", false},
      {CallerSettings{2, 12, "Grace Hopper", "Amazing Grace", true}, "Grace Hopper", "Amazing Grace", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings.node);
    DoorCaller caller(c.settings);
    std::string name, alias;
    // Starting from the opposite value makes the check fail if the door does not set it.
    bool ansi = !c.ansi;
    int node = 0, minutes = 0;
    EXPECT_EQ(RunDoor(caller,
                      [&] {
                        name.assign(UserName().chars, UserName().length);
                        alias.assign(UserAlias().chars, UserAlias().length);
                        ansi = AnsiEnabled();
                        node = NodeNumber();
                        minutes = SessionMinutesLeft();
                        // This is the only output of the door. A caller with ANSI receives a
                        // colour sequence; one without must receive nothing.
                        SetColour(kYellow, kBlack);
                      }),
              0);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(alias, c.alias);
    EXPECT_EQ(ansi, c.ansi);
    EXPECT_EQ(node, c.settings.node);
    EXPECT_EQ(minutes, c.settings.minutesLeft);
    EXPECT_EQ(caller.Received().empty(), !c.ansi);
  }
}

// The door stops in GetKey after "first", so the first look at the screen happens before "second"
// is sent. The one-second wait gives the script time for its last steps before the door goes on.
TEST(DoorCallerTest, TheScreenIsReadableAtAnyStepOfTheScript) {
  DoorCaller caller;
  std::vector<std::string> seen;
  caller.WaitFor("first")
      .Do([&] { seen.push_back(caller.Screen().Row(1)); })
      .Type("x")
      .WaitFor("second")
      .Do([&] { seen.push_back(caller.Screen().Row(2)); });
  EXPECT_EQ(RunDoor(caller,
                    [] {
                      SendLine("first");
                      GetKey();
                      SendLine("second");
                      GetKeyWithin(1);
                      SendLine("third");
                    }),
            0);
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
  // The screen can still be read after the door has ended.
  EXPECT_EQ(caller.Screen().Row(3), "third");
}

TEST(DoorCallerTest, EachCallerHasAFolderOfItsOwnAndASecondNodeSharesIt) {
  auto addLine = [](const char* line) {
    // The inner lambda copies the pointer, because it runs after addLine has returned. ASSERT_TRUE
    // needs a function returning void and leaves only that lambda when it fails.
    return [line] {
      platform::RecordFile file;
      ASSERT_TRUE(OpenSharedFile(file, View("SHARED.DAT"), 1));
      uint32_t end = 0;
      uint16_t done = 0;
      // Writing starts at the end of the file, so the second node adds to the first one's text
      // instead of overwriting it.
      platform::DosSeekEnd(file.handle, &end);
      // The length is fixed at 4, which fits "one " and "two "; a longer text would be cut.
      platform::DosWrite(file.handle, line, 4, &done);
      platform::FileClose(file);
    };
  };
  std::string start = std::filesystem::current_path().string();
  DoorCaller first;
  EXPECT_EQ(RunDoor(first, addLine("one ")), 0);
  // A run must leave the process in the directory it started from, and the shared file must not
  // turn up there.
  EXPECT_EQ(std::filesystem::current_path().string(), start);
  EXPECT_FALSE(std::filesystem::exists(start + "/SHARED.DAT"));
  {
    // Both callers are alive at this point, so their folders must differ at the same time.
    DoorCaller other;
    EXPECT_NE(other.Folder(), first.Folder());
  }
  CallerSettings settings;
  settings.node = 2;
  // Passing the first caller makes the second use its folder, and node 2 keeps the two apart.
  DoorCaller second(settings, first);
  EXPECT_EQ(second.Folder(), first.Folder());
  EXPECT_EQ(RunDoor(second, addLine("two ")), 0);
  std::ifstream in(first.Folder() + "/SHARED.DAT", std::ios::binary);
  // The extra parentheses keep this from being read as a function declaration.
  std::string shared((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(shared, "one two ");
}

}  // namespace

// As the entry point of the door it needs external linkage. With no body set it returns at once.
void DoorMain() {
  if (door) door();
}
