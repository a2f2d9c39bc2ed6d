// The scripted caller of the door tests itself: a step that never comes
// fails the test with the caller's screen and ends the call at its bound,
// steps left when the door ends fail it, keys go out as a terminal sends
// them, and a cursor position request is answered with the caller's cursor.
#include "support/door_caller.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gantry/door.h"
#include "kit/comm/driver_table.h"
#include "platform/host/devices/machine_events.h"
#include "platform/host/devices/machine_time.h"

namespace {

std::function<void()> door;

// Empties `door` after the call, because the logic often captures a test's local variables by
// reference and must not be kept beyond them.
int RunDoor(DoorCaller& caller, std::function<void()> logic) {
  door = std::move(logic);
  int code = caller.Run();
  door = nullptr;
  return code;
}

TEST(DoorCallerTest, AWaitThatNeverEndsFailsWithTheScreenAndHangsUp) {
  DoorCaller caller;
  caller.WaitFor("Menu").WaitFor("Goodbye", 10);
  int code = 0;
  // The macro wants exactly one non-fatal failure that contains this text, and it swallows that
  // failure, so the test itself passes. The exit code is assigned inside the statement to be
  // checked afterwards.
  EXPECT_NONFATAL_FAILURE(code = RunDoor(caller,
                                         [] {
                                           SendLine("Menu");
                                           // The colour code takes no column, and "Choice: " is
                                           // eight characters long, so the cursor stands in column
                                           // 9. The expected screen shows the row without its
                                           // trailing blank.
                                           SendText("|14Choice: ");
                                           for (;;) GetKey();
                                         }),
                          "step 2 of the caller's script, 10.0 s into the call: the caller waited 10 s for "
                          "\"Goodbye\" in vain\nthe caller's terminal shows:\n 1|Menu\n 2|Choice:\n"
                          "cursor at row 2, column 9");
  EXPECT_EQ(code, kExitLostCaller);
  EXPECT_NEAR(caller.SecondsSinceStart(), 10.0, 0.2);
}

TEST(DoorCallerTest, StepsLeftWhenTheDoorEndsFailTheTest) {
  DoorCaller caller;
  caller.WaitFor("Hello").WaitFor("never").Type("x");
  int code = -1;
  // The wait for "never" still has its default bound of 30 s to run, but the door's end cuts the
  // script short. The unfinished wait and the step behind it are both listed, while the exit code
  // stays 0.
  EXPECT_NONFATAL_FAILURE(code = RunDoor(caller, [] { SendLine("Hello"); }),
                          "the door ended (exit code 0) before the caller's script did; left:\n"
                          "  WaitFor(\"never\", 30)\n  Type(\"x\")");
  EXPECT_EQ(code, 0);
}

TEST(DoorCallerTest, AWaitLooksOnlyAfterTheTextTheLastOneFound) {
  // "Name:" shows twice; the second wait must see the second one, after the
  // caller typed the first answer.
  DoorCaller caller;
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
  // GetKey echoes nothing and SendText ends no line, so both prompts stand side by side.
  EXPECT_EQ(caller.Screen().Row(1), "Name:Name:");
}

TEST(DoorCallerTest, AWaitSeesTheTextThroughColourSequencesAndTheSysopSeesItToo) {
  DoorCaller caller;
  caller.Type("k").WaitFor("Hello, Ann! Bye");
  int key = 0;
  EXPECT_EQ(RunDoor(caller,
                    [&] {
                      key = GetKey();
                      // The awaited text is broken up by several colour changes on the line, so
                      // the wait has to match the characters shown and not the raw bytes.
                      SendText("|11Hello, |15Ann|07! ");
                      SetColour(kYellow, kBlue);
                      SendLine("Bye");
                    }),
            0);
  EXPECT_EQ(key, 'k') << "keys typed before the door started";
  EXPECT_EQ(caller.Screen().Row(1), "Hello, Ann! Bye");
  EXPECT_EQ(caller.LocalScreen()[0], "Hello, Ann! Bye") << "the sysop sees what the caller sees";
  // "Hello, Ann! " fills 12 columns, so column 13 holds the B of Bye, the first character in the
  // colours from SetColour.
  EXPECT_TRUE(caller.Screen().At(1, 13).look ==
              (CellLook{AnsiColour::kYellow, AnsiColour::kBlue, true, false}));
}

TEST(DoorCallerTest, KeysGoOutAsATerminalSendsThem) {
  const int named[] = {kKeyUp,     kKeyDown,   kKeyRight,  kKeyLeft,     kKeyHome, kKeyEnd,
                       kKeyInsert, kKeyDelete, kKeyPageUp, kKeyPageDown, kKeyF1,   kKeyF4,
                       kKeyF5,     kKeyF8,     kKeyF10,    kKeyEnter,    'q'};
  DoorCaller caller;
  caller.WaitFor("Keys?");
  // A round trip: Key turns each code into what a terminal sends, and GetKey must turn it back
  // into the same code. With no pause between the keys, it also has to find where each sequence
  // ends.
  for (int key : named) caller.Key(key);
  std::vector<int> got;
  EXPECT_EQ(RunDoor(caller,
                    [&] {
                      SendText("Keys?");
                      while (got.size() < sizeof named / sizeof named[0]) got.push_back(GetKey());
                    }),
            0);
  EXPECT_EQ(got, std::vector<int>(std::begin(named), std::end(named)));
}

TEST(DoorCallerTest, ACursorRequestIsAnsweredWithTheCallersCursor) {
  DoorCaller caller;
  caller.AnswerCursorRequest();
  std::string answer;
  EXPECT_EQ(RunDoor(caller,
                    [&] {
                      // The cursor goes to row 12, column 34, and "here" moves it four columns on,
                      // to 38. The answer, \x1b[12;38R, is the 8 bytes the loop below collects.
                      SendText("\x1b[2J\x1b[12;34Hhere\x1b[6n");
                      // The answer is no key: read it from the port as it comes.
                      for (int i = 0; i < 100 && answer.size() < 8; ++i) {
                        // Moves the machine on by 1 ms a turn so that the answer can arrive. With
                        // at most 100 turns, a missing answer fails the comparison instead of
                        // hanging the test.
                        platform::host::RunMachineUntil(platform::host::MachineNanoseconds() + 1000000);
                        while (CharReady(KitPort)) {
                          uint8_t ch = 0;
                          ActiveDriver.GetChar(KitPort, ch);
                          answer += static_cast<char>(ch);
                        }
                      }
                    }),
            0);
  EXPECT_EQ(answer, "\x1b[12;38R");
}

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
  // A lost caller must not cost the board its node record: the file has to match byte for byte.
  EXPECT_EQ(caller.NodeRecordFile(), caller.NodeRecord().bytes);
}

}  // namespace

// Does nothing while no test has set `door`, as an empty std::function throws when called.
void DoorMain() {
  if (door) door();
}
