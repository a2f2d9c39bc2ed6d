// The door's screen calls against a scripted caller, with ANSI and without:
// formatted output, the cursor, clearing, repeated characters, and
// throwing away held keys.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gantry/door.h"
#include "kit/base/utilities.h"
#include "support/door_caller.h"

namespace {

std::function<void()> door;

class DoorScreenTest : public ::testing::Test {
 protected:
  void TearDown() override { door = nullptr; }
  // A fresh caller for each run; `ansi` false runs the door with -A.
  int Run(std::function<void()> logic, bool ansi = true) {
    // The old caller goes first: its machine is the one the new one builds.
    caller.reset();
    caller = std::make_unique<DoorCaller>();
    door = std::move(logic);
    std::vector<std::string> args = {"-N1"};
    if (!ansi) args.push_back("-A");
    return caller->Run(args);
  }
  std::unique_ptr<DoorCaller> caller;
};

const std::string E = "\x1b[";

TEST_F(DoorScreenTest, SendFormatFormatsAsPrintfDoes) {
  struct Case {
    const char* name;
    std::function<void()> send;
    std::string received;
  } cases[] = {
      {"signed and unsigned", [] { SendFormat("%d,%i,%u", -42, 7, 4000000000u); }, "-42,7,4000000000"},
      {"widths and flags", [] { SendFormat("[%5d][%-5d][%05d][%-05d][%2d]", 42, 42, -42, 42, 12345); },
       "[   42][42   ][-0042][42   ][12345]"},
      {"hexadecimal and long",
       [] {
         SendFormat("%x %X %04x %lx %lu %ld", 255u, 255u, 10u, 0xdeadbeefUL, 4294967295UL, -2147483647L - 1);
       },
       "ff FF 000a deadbeef 4294967295 -2147483648"},
      {"characters", [] { SendFormat("%c%c%3c%-3c.", 'a', 1, 'b', 'c'); }, "a?  bc  ."},
      {"strings and precision",
       [] {
         SendFormat("[%s][%.3s][%-6.2s][%6s][%s]", "abc", "abcdef", "xyz", "ab",
                    static_cast<const char*>(nullptr));
       },
       "[abc][abc][xy    ][    ab][]"},
      {"a text view", [] { SendFormat("[%v][%.2v][%4v]", View("view"), View("view"), View("ab")); },
       "[view][vi][  ab]"},
      {"percent signs and no conversion", [] { SendFormat("100%% %q %"); }, "100% %q %"},
      {"a width past 255 counts as 255", [] { SendFormat("%300d", 1); }, std::string(254, ' ') + "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.send), 0);
    EXPECT_EQ(caller->Received(), c.received);
  }
}

TEST_F(DoorScreenTest, SendFormatExpandsTheFormatButNeverTheArguments) {
  // The caller's name "|04" shows as "|04"; a control character as "?".
  EXPECT_EQ(Run([] { SendFormat("|12%s|07 %v", "|04@X1F@USERNAME@\x1b[2J", View("@CLS@")); }), 0);
  EXPECT_EQ(caller->Received(), E + "0;1;31m|04@X1F@USERNAME@?[2J" + E + "0;37m @CLS@");
  EXPECT_EQ(caller->Screen().Row(1), "|04@X1F@USERNAME@?[2J @CLS@");

  std::string name = fixtures::defaults::kUserName;
  EXPECT_EQ(Run([] { SendFormat("@USERNAME@ %s", "@USERNAME@"); }), 0);
  EXPECT_EQ(caller->Received(), name + " @USERNAME@");
}

TEST_F(DoorScreenTest, CursorCallsSendTheirSequencesOnlyWithAnsi) {
  auto screen = [] {
    SendLine("\r\n\r\n\r\n\r\n|07old old old");
    MoveCursor(5, 10);
    SendText("x");
    ClearToEndOfLine();
    MoveCursor(0, 0);
    SendText("y");
  };
  EXPECT_EQ(Run(screen), 0);
  EXPECT_EQ(caller->Received(),
            "\r\n\r\n\r\n\r\n" + E + "0;37mold old old\r\n" + E + "5;10Hx" + E + "K" + E + "1;1Hy");
  EXPECT_EQ(caller->Screen().Row(5), "old old ox");
  EXPECT_EQ(caller->Screen().Row(1), "y");

  // Without ANSI the caller gets the text alone; the local screen still
  // follows the cursor.
  EXPECT_EQ(Run(screen, false), 0);
  EXPECT_EQ(caller->Received(), "\r\n\r\n\r\n\r\nold old old\r\nxy");
  EXPECT_EQ(caller->LocalScreen()[4], "old old ox");
  EXPECT_EQ(caller->LocalScreen()[0], "y");
}

TEST_F(DoorScreenTest, ClearScreenHomesTheCursorOrSendsAFormFeedWithoutAnsi) {
  auto clear = [] {
    SendLine("old");
    ClearScreen();
    SendText("new");
  };
  EXPECT_EQ(Run(clear), 0);
  EXPECT_EQ(caller->Received(), "old\r\n" + E + "2J" + E + "Hnew");
  EXPECT_EQ(Run(clear, false), 0);
  EXPECT_EQ(caller->Received(), "old\r\n\x0cnew");
  EXPECT_EQ(caller->LocalScreen()[0], "new");
}

TEST_F(DoorScreenTest, SendRepeatSendsTheCharacterCountTimes) {
  struct Case {
    char character;
    uint16_t count;
    std::string received;
  } cases[] = {
      {'-', 3, "---"},   {'=', 300, std::string(300, '=')}, {'x', 0, ""},
      {'\x1b', 2, "??"}, {'\xc4', 2, "\xc4\xc4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run([&] { SendRepeat(c.character, c.count); }), 0);
    EXPECT_EQ(caller->Received(), c.received) << c.count;
  }
}

TEST_F(DoorScreenTest, DiscardKeysDropsEveryKeyHeldOrWaiting) {
  // ESC then "q" gives the Escape key with the "q" read ahead; "abc" waits
  // on the line; "d" is a key KeyWaiting has taken.
  caller = std::make_unique<DoorCaller>();
  caller->Type("\x1bqabc").WaitFor("ready").Type("z");
  std::vector<int> keys;
  bool waiting = true;
  door = [&] {
    Pause(100);
    keys.push_back(GetKey());
    DiscardKeys();
    waiting = KeyWaiting();
    SendLine("ready");
    keys.push_back(GetKey());
  };
  EXPECT_EQ(caller->Run(), 0);
  EXPECT_EQ(keys, (std::vector<int>{kKeyEscape, 'z'}));
  EXPECT_FALSE(waiting);
}

}  // namespace

void DoorMain() {
  if (door) door();
}
