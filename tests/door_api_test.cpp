// The door API against a scripted caller on the emulated COM1, in this
// process on the fixed clock: keys and cursor sequences, line input, hot
// keys, literal output, and the ends of a session (lost carrier, the time
// limit with its warnings, -T, the inactivity time-out).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gantry/door.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_screen.h"
#include "platform/screen.h"
#include "support/caller_terminal.h"
#include "support/door_caller.h"

namespace {

// The door each test runs: DoorMain calls it.
std::function<void()> door;

// A test scripts the caller first, then hands the door's body to Run, which returns the exit code
// once the session is over. The body works through references to the test's locals, so the checks
// on keys, times and received bytes come after Run.
class DoorApiTest : public ::testing::Test {
 protected:
  void SetUp() override { caller = std::make_unique<DoorCaller>(); }
  // Clearing the body drops a closure whose references point at locals of a test that has ended.
  void TearDown() override {
    caller.reset();
    door = nullptr;
  }
  // Call this before any script step: steps belong to the caller they were given to, and this one
  // is thrown away. The old caller goes first because assigning the new one directly would build
  // it while the old one still lives.
  void WriteNode(int minutesLeft) {
    caller.reset();
    caller = std::make_unique<DoorCaller>(minutesLeft);
  }
  // A fresh caller (and machine) for the next case of a table.
  void NextCaller() {
    caller.reset();
    caller = std::make_unique<DoorCaller>();
  }
  // The body stays in the shared variable until the next Run or TearDown, and DoorMain picks it up
  // from there. A test that passes its own arguments has to repeat -N1, since they replace the
  // default list.
  int Run(std::function<void()> logic, std::vector<std::string> args = {"-N1"}) {
    door = std::move(logic);
    return caller->Run(args);
  }
  double SecondsSinceStart() const { return caller->SecondsSinceStart(); }
  // The file is compared byte for byte with the caller's record, so a single changed byte fails
  // the test.
  void ExpectNodeFileWrittenBack() { EXPECT_EQ(caller->NodeRecordFile(), caller->NodeRecord().bytes); }

  std::unique_ptr<DoorCaller> caller;
};

// The exit codes a board acts on, pinned by their numbers: the tests below
// name them.
TEST(DoorApiExitCodes, AreTheNumbersABoardKnows) {
  EXPECT_EQ(kExitInactive, 97);
  EXPECT_EQ(kExitTimeUp, 98);
  EXPECT_EQ(kExitLostCaller, 99);
}

// Rows about dropped input end in a plain letter, which shows that reading resumes at the right
// byte. The number 65547 is 65536 + 11: cut to 16 bits it would be 11 and come out as F1, so the
// row also covers overflow.
TEST_F(DoorApiTest, KeysFromTheLineAsKeyCodes) {
  // The typed text is a std::string because one row holds a NUL and gives its length, 8. Some
  // literals are split so that the next character is not taken into an escape: \x07 followed by a,
  // or \0 followed by 2, would read as one longer number.
  struct Case {
    const char* name;
    std::string typed;
    std::vector<int> keys;
  } cases[] = {
      {"characters", "a7 ", {'a', '7', ' '}},
      {"cursor keys", "\x1b[A\x1b[B\x1b[C\x1b[D", {kKeyUp, kKeyDown, kKeyRight, kKeyLeft}},
      {"application cursor keys", "\x1bOA\x1bOH", {kKeyUp, kKeyHome}},
      {"editing keys",
       "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~",
       {kKeyHome, kKeyInsert, kKeyDelete, kKeyEnd, kKeyPageUp, kKeyPageDown}},
      {"home and end letters", "\x1b[H\x1b[F", {kKeyHome, kKeyEnd}},
      {"function keys",
       "\x1bOP\x1bOS\x1b[11~\x1b[15~\x1b[17~\x1b[21~",
       {kKeyF1, kKeyF4, kKeyF1, kKeyF5, kKeyF6, kKeyF10}},
      {"a number of no key is dropped", "\x1b[16~\x1b[99~\x1b[65547~y", {'y'}},
      {"an unknown sequence is dropped", "\x1b[1;5Ax", {'x'}},
      {"a sequence of any length is dropped whole", "\x1b[1;2;3;4;5;6;7;8;9mz", {'z'}},
      {"terminal reports are dropped whole",
       "\x1b[<0;10;20Ma\x1b[1000;1000Rb\x1b[?62;6;9;15;18;21;22cc\x1b[0 qd",
       {'a', 'b', 'c', 'd'}},
      {"control strings to their terminator",
       "\x1b]11;rgb:0000/0000/0000\x07"
       "a\x1b]0;title\x1b\\b\x1bP1$r0m\x1b\\c\x1b_x\x1b\\d\x1b^y\x1b\\e",
       {'a', 'b', 'c', 'd', 'e'}},
      {"a CR ends an unfinished sequence and stays Enter",
       "\x1b[\rz\x1b[12;\r\x1b]0;t\ry",
       {13, 'z', 13, 13, 'y'}},
      {"an ESC ends an unfinished sequence and starts its own",
       "\x1b[12\x1b[A\x1b]0;title\x1b[B\x1b[?\x1bx",
       {kKeyUp, kKeyDown, kKeyEscape, 'x'}},
      {"Escape then a letter", "\x1bq", {kKeyEscape, 'q'}},
      {"Enter as CR LF, CR NUL and CR",
       std::string("\r\n1\r\0"
                   "2\r3",
                   8),
       {13, '1', 13, '2', 13, '3'}},
      {"Enter as a lone LF, as a raw TCP client sends it", "a\nb\n\n", {'a', 13, 'b', 13, 13}},
      {"8-bit characters", "\xe9\x80\xfe", {0xe9, 0x80, 0xfe}},
  };
  // The body reads as many keys as the row expects and then returns. One key too few leaves GetKey
  // waiting, so the session no longer ends with 0. Surplus keys after the last expected one are
  // not looked at.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NextCaller();
    caller->Pause(1).Type(c.typed);
    std::vector<int> got;
    EXPECT_EQ(Run([&] {
                while (got.size() < c.keys.size()) got.push_back(GetKey());
              }),
              0)
        << c.name;
    EXPECT_EQ(got, c.keys) << c.name;
  }
}

// A control string that never ends is read no further than its bound: the
// caller's later bytes are keys again.
TEST_F(DoorApiTest, AnEndlessControlStringIsBounded) {
  // Without a bound the z would be swallowed with the rest and never come back as a key.
  caller->Pause(1).Type("\x1b]0;" + std::string(2000, 'x') + "z");
  std::vector<int> got;
  // The empty test comes first because back() on an empty vector is undefined.
  EXPECT_EQ(Run([&] {
              while (got.empty() || got.back() != 'z') got.push_back(GetKey());
            }),
            0);
  // At least one x and the closing z are needed before the first and last keys say anything.
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got.front(), 'x') << "the string's later bytes are typed";
  // With nothing dropped there would be 2000 x and one z, 2001 keys. Fewer means that part of the
  // string was taken as a control string; the exact bound is left open.
  EXPECT_LT(got.size(), 2001u) << "the string's first bytes were dropped";
}

// The same three bytes sent without a gap are the Up key. Here two seconds pass after the ESC, so
// it is given out alone and the rest arrives as two ordinary characters.
TEST_F(DoorApiTest, ALoneEscapeIsTheEscapeKeyAfterAShortWait) {
  caller->Pause(1).Type("\x1b").Pause(2).Type("[A");
  std::vector<int> got;
  EXPECT_EQ(Run([&] {
              for (int i = 0; i < 3; ++i) got.push_back(GetKey());
            }),
            0);
  EXPECT_EQ(got, (std::vector<int>{kKeyEscape, '[', 'A'}));
}

TEST_F(DoorApiTest, LocalExtendedKeysGiveTheSameCodes) {
  // An extended key is a 0 followed by its scan code, so these seven numbers are four keys: 72 is
  // Up, 81 Page Down and 59 F1, with a plain z between them.
  platform::host::PushKeys({0, 72, 0, 81, 'z', 0, 59});
  std::vector<int> got;
  // With the sysop keys off, Up and F1 type for the caller as well.
  EXPECT_EQ(Run([&] {
              SetSysopKeys(false);
              for (int i = 0; i < 4; ++i) got.push_back(GetKey());
            }),
            0);
  EXPECT_EQ(got, (std::vector<int>{kKeyUp, kKeyPageDown, 'z', kKeyF1}));
}

// The key comes at 4 s. The first wait runs out at 2 s with kNoKey; the second could last until 12
// s but returns as soon as the key is there.
TEST_F(DoorApiTest, GetKeyWithinWaitsItsTimeAndNoLonger) {
  caller->Pause(4).Type("k");
  int first = 0, second = 0;
  double startAt = 0, firstAt = 0, secondAt = 0;
  EXPECT_EQ(Run([&] {
              startAt = SecondsSinceStart();
              first = GetKeyWithin(2);
              firstAt = SecondsSinceStart();
              second = GetKeyWithin(10);
              secondAt = SecondsSinceStart();
            }),
            0);
  EXPECT_EQ(first, kNoKey);
  EXPECT_NEAR(firstAt - startAt, 2.0, 0.1);
  EXPECT_EQ(second, 'k');
  EXPECT_NEAR(secondAt, 4.0, 0.1);
  // The waits gave the time slice away to both kinds of multitasker, many
  // times a second (4 s are some 70 timer ticks).
  platform::host::TimeSliceCounts releases = platform::host::TimeSliceReleases();
  // The threshold of 30 is less than half the ticks in the wait, so the test asks for frequent
  // releases without fixing their exact number.
  EXPECT_GT(releases.int15, 30u);
  EXPECT_GT(releases.int2F, 30u);
}

// A key pushed at the local keyboard counts as waiting just as one from the line does. The time
// taken after both calls is still under 0.5 s, which shows that neither waited for the x.
TEST_F(DoorApiTest, KeyWaitingNeverWaits) {
  caller->Pause(1).Type("x");
  bool before = true, after = false;
  double afterAt = 0;
  std::vector<int> got;
  EXPECT_EQ(Run([&] {
              before = KeyWaiting();  // the x comes at 1 s
              platform::host::PushKeys({'y'});
              after = KeyWaiting();
              afterAt = SecondsSinceStart();
              // The first read takes the local y at once; the second has to wait for the x from
              // the line.
              got.push_back(GetKey());
              got.push_back(GetKey());
            }),
            0);
  EXPECT_FALSE(before);
  EXPECT_TRUE(after);
  EXPECT_LT(afterAt, 0.5);
  EXPECT_EQ(got, (std::vector<int>{'y', 'x'}));
}

// The pauses add up: Enter comes at 1 s, the sequence at 2 s and the k at 3 s. The door looks at
// 1.5, 2.5 and 3.5 s, half a second after each arrival, so every answer concerns bytes that are
// already in.
TEST_F(DoorApiTest, KeyWaitingSeesOnlyWholeKeys) {
  // The LF of a CR LF and a sequence that is no key are no keys: a door that
  // asks KeyWaiting and then reads must not be left waiting on them.
  caller->Pause(1).Type("\r\n").Pause(1).Type("\x1b[1;5A").Pause(1).Type("k");
  int enter = 0, key = 0;
  bool afterLineFeed = true, afterSequence = true, beforeKey = false;
  double keyAt = 0;
  EXPECT_EQ(Run([&] {
              enter = GetKey();
              platform::Delay(500);
              afterLineFeed = KeyWaiting();
              platform::Delay(1000);
              afterSequence = KeyWaiting();
              platform::Delay(1000);
              beforeKey = KeyWaiting();
              key = GetKey();
              keyAt = SecondsSinceStart();
            }),
            0);
  EXPECT_EQ(enter, kKeyEnter);
  EXPECT_FALSE(afterLineFeed);
  EXPECT_FALSE(afterSequence);
  EXPECT_TRUE(beforeKey);
  EXPECT_EQ(key, 'k');
  // The k had been waiting since 3 s, so GetKey returns at the moment it is called.
  EXPECT_NEAR(keyAt, 3.5, 0.1);
}

// The capacity counts the terminating NUL: 4 leaves room for abc, and 1 for nothing at all.
// Characters that do not fit are neither stored nor echoed. Backspace and DEL both erase with
// backspace, space, backspace, and send nothing on an empty line.
TEST_F(DoorApiTest, InputLineEchoesEditsAndStopsAtItsCapacity) {
  // Colour and @ codes typed by the caller are kept and echoed as plain text. Control characters
  // and cursor keys leave no trace in the line or the echo. A lone LF ends the line as CR does,
  // and either is echoed as CR LF.
  struct Case {
    std::string typed;
    uint16_t capacity;
    std::string line;
    std::string echo;
  } cases[] = {
      {"Hello\r", 61, "Hello", "Hello\r\n"},
      {"Hex\b\blp\r", 61, "Hlp", "Hex\b \b\b \blp\r\n"},
      {"\x7f"
       "ab\x7f\r",
       61, "a", "ab\b \b\r\n"},
      {"abcdef\r", 4, "abc", "abc\r\n"},
      {"ab\b\r", 1, "", "\r\n"},
      {"d\xe9j\xe0\n", 61, "d\xe9j\xe0", "d\xe9j\xe0\r\n"},
      {std::string("a\x01\tb\x1b[Ac\r", 9), 61, "abc", "abc\r\n"},
      {"|04@CLS@\r", 61, "|04@CLS@", "|04@CLS@\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    NextCaller();
    caller->Pause(1).Type(c.typed);
    // This is as large as the biggest capacity in the table; a row with a larger one needs a
    // larger buffer.
    char buffer[61];
    // No row expects 99, so a length that was not set shows up.
    uint16_t length = 99;
    EXPECT_EQ(Run([&] { length = InputLine(buffer, c.capacity); }), 0);
    EXPECT_EQ(std::string(buffer), c.line) << c.typed;
    EXPECT_EQ(length, c.line.size()) << c.typed;
    EXPECT_EQ(caller->Received(), c.echo) << c.typed;
  }
}

// The first call passes over x and Up and answers the typed y with Y, as its set spells it. Keys
// passed over are used up: the next call starts at q. Nothing is echoed, so a door that wants the
// choice shown sends it itself.
TEST_F(DoorApiTest, HotKeysAnswerFromTheirSetOnly) {
  caller->Pause(1).Type("x").Key(kKeyUp).Type("yq\r");
  std::vector<char> got;
  EXPECT_EQ(Run([&] {
              got.push_back(GetHotKey("YN"));
              got.push_back(GetHotKey("qQ"));
              got.push_back(GetHotKey("A\r"));
            }),
            0);
  EXPECT_EQ(got, (std::vector<char>{'Y', 'q', '\r'}));
  EXPECT_EQ(caller->Received(), "");
}

// SendText turns |12 into a colour sequence, while SendLiteral leaves such codes alone and sends
// ESC and BEL as question marks. Text from elsewhere therefore cannot move the cursor or ring the
// bell. The final SendLine puts its colour before the CR LF.
TEST_F(DoorApiTest, LiteralTextIsSentAsItStands) {
  EXPECT_EQ(Run([] {
              SendText("|12A");
              SendLiteral("|04@X1F@CLS@@USERNAME@\x1b[2J\x07");
              SendLine("|07");
            }),
            0);
  EXPECT_EQ(caller->Received(), "\x1b[0;1;31mA|04@X1F@CLS@@USERNAME@?[2J?\x1b[0;37m\r\n");
  EXPECT_EQ(caller->Screen().Row(1), "A|04@X1F@CLS@@USERNAME@?[2J?");
  // The A was sent after 0;1;31, so its cell is red on black with bold set.
  EXPECT_TRUE(caller->Screen().At(1, 1).look ==
              (CellLook{AnsiColour::kRed, AnsiColour::kBlack, true, false}));
  EXPECT_EQ(caller->Screen().Bells(), 0);
}

// The texts come with a length, which is used for the copy instead of looking for a terminator.
// Both flags start as the opposite of what is expected, so a value that is not set fails.
TEST_F(DoorApiTest, TheSessionValuesByName) {
  std::string name, location, board;
  uint16_t level = 0;
  uint8_t number = 0;
  bool ansi = false, local = true;
  EXPECT_EQ(Run([&] {
              name.assign(UserName().chars, UserName().length);
              location.assign(UserLocation().chars, UserLocation().length);
              board.assign(BoardName().chars, BoardName().length);
              level = UserSecurityLevel();
              number = NodeNumber();
              ansi = AnsiEnabled();
              local = IsLocalSession();
            }),
            0);
  EXPECT_EQ(name, fixtures::defaults::kUserName);
  EXPECT_EQ(location, fixtures::defaults::kUserLocation);
  EXPECT_EQ(board, fixtures::defaults::kBoardName);
  EXPECT_EQ(level, fixtures::defaults::kSecurityLevel);
  EXPECT_EQ(number, 1);
  EXPECT_TRUE(ansi);
  EXPECT_FALSE(local);
}

// GetKey does not return when the carrier is lost, so door code placed after it does not run. The
// node file must still be written back on this path.
TEST_F(DoorApiTest, ACallerWhoHangsUpWhileTheDoorWaitsEndsTheSessionWith99) {
  caller->Pause(7).HangUp();
  bool returned = false;
  EXPECT_EQ(Run([&] {
              GetKey();
              returned = true;
            }),
            kExitLostCaller);
  EXPECT_FALSE(returned);
  EXPECT_NEAR(SecondsSinceStart(), 7.0, 0.2);
  ExpectNodeFileWrittenBack();
}

// With three minutes given, the warnings fall at about 60 and 120 s and the end at 180 s. The loop
// has no exit of its own: the session ends from inside GetKey. Comparing all received text also
// rules out a repeated warning.
TEST_F(DoorApiTest, TheTimeLimitWarnsAtTwoMinutesAndOneAndEndsWith98) {
  WriteNode(3);
  EXPECT_EQ(Run([] {
              SetInactivityTimeout(0);
              for (;;) GetKey();
            }),
            kExitTimeUp);
  EXPECT_NEAR(SecondsSinceStart(), 180.0, 1.0);
  EXPECT_EQ(caller->Received(),
            "\r\nYou have 2 minutes left.\r\n\r\nYou have 1 minute left.\r\n\r\nYour time is up.\r\n");
  ExpectNodeFileWrittenBack();
}

// The caller types nothing, so GetKeyWithin(90) just moves the clock. Of 600 s, 510 remain, which
// is 8.5 minutes and is reported as 8: whole minutes are rounded down.
TEST_F(DoorApiTest, TheTimeLeftCountsDown) {
  WriteNode(10);
  int16_t atStart = 0, later = 0;
  int32_t secondsLater = 0;
  EXPECT_EQ(Run([&] {
              atStart = SessionMinutesLeft();
              GetKeyWithin(90);
              later = SessionMinutesLeft();
              secondsLater = SessionSecondsLeft();
            }),
            0);
  EXPECT_EQ(atStart, 10);
  EXPECT_EQ(later, 8);
  EXPECT_NEAR(secondsLater, 510, 1);
}

// The two-minute mark has already passed when the session starts, and its warning is left out
// rather than sent late.
TEST_F(DoorApiTest, ASessionWithLessThanAMinuteGetsOnlyTheLastWarning) {
  WriteNode(1);
  EXPECT_EQ(Run([] {
              for (;;) GetKey();
            }),
            kExitTimeUp);
  EXPECT_EQ(caller->Received(), "\r\nYou have 1 minute left.\r\n\r\nYour time is up.\r\n");
}

// The node allows 180 s, yet the session runs to 300 s and none of the time limit's messages
// appear: -T switches off both the warnings and the end.
TEST_F(DoorApiTest, WithTheLimitOffTheInactivityTimeOutEndsTheSessionWith97) {
  WriteNode(3);
  EXPECT_EQ(Run(
                [] {
                  for (;;) GetKey();
                },
                {"-N1", "-T"}),
            kExitInactive);
  // Five minutes without a key, the warning one minute before.
  EXPECT_NEAR(SecondsSinceStart(), 300.0, 1.0);
  EXPECT_EQ(caller->Received(),
            "\r\nAre you still there? Press a key, or the session ends.\r\n"
            "\r\nNo key for too long: the session has ended.\r\n");
  ExpectNodeFileWrittenBack();
}

// In sums: warning at 240 s, a at 250 s, b at 400 s, warning at 640 s, end at 700 s. The bounds of
// 241 and 61 s leave one second to spare, so a late warning fails its own step.
TEST_F(DoorApiTest, EveryKeyStartsTheInactivityTimeAfresh) {
  // A key after the warning at 240 s, one 150 s later without a warning
  // before it, and none after it: a warning 240 s after that one, the end
  // 300 s after it.
  caller->WaitFor("Are you still there?", 241)
      .Pause(10)
      .Type("a")
      .Pause(150)
      .Type("b")
      .WaitFor("Are you still there?", 241)
      .WaitFor("the session has ended", 61);
  EXPECT_EQ(Run([] {
              for (;;) GetKey();
            }),
            kExitInactive);
  EXPECT_NEAR(SecondsSinceStart(), 700.0, 1.0);
  // One warning before the key at 250 s, none before the one at 400 s, one
  // before the end.
  std::string received = caller->Received();
  size_t warnings = 0;
  // The search goes on one character past the last match, so each warning is counted once.
  for (size_t at = received.find("Are you still there?"); at != std::string::npos;
       at = received.find("Are you still there?", at + 1))
    ++warnings;
  EXPECT_EQ(warnings, 2u) << received;
}

TEST_F(DoorApiTest, ADoorSetsItsOwnInactivityTimeOut) {
  // The warning is due at 10 s; the bound of 11 s checks its time as well as its text.
  caller->WaitFor("Are you still there?", 11);
  EXPECT_EQ(Run([] {
              SetInactivityTimeout(20);
              for (;;) GetKey();
            }),
            kExitInactive);
  // A short time-out warns at its half.
  EXPECT_NEAR(SecondsSinceStart(), 20.0, 0.5);
  EXPECT_NE(caller->Received().find("Are you still there?"), std::string::npos);
}

// If the time ran from the start of the session, 200 s would already be past the new limit of 60
// and the door would end at once. Instead the warning is due at 230 s and the end at 260 s.
TEST_F(DoorApiTest, ANewInactivityTimeOutCountsFromWhenItIsSet) {
  // 200 s without a key, no warning yet; then a minute from now, with its
  // warning at the half.
  EXPECT_EQ(Run([] {
              GetKeyWithin(200);
              SetInactivityTimeout(60);
              for (;;) GetKey();
            }),
            kExitInactive);
  EXPECT_NEAR(SecondsSinceStart(), 260.0, 1.0);
  EXPECT_EQ(caller->Received(),
            "\r\nAre you still there? Press a key, or the session ends.\r\n"
            "\r\nNo key for too long: the session has ended.\r\n");
}

// The first word is typed at 50 s and the warning comes at 60 s. The wait includes the repeated
// "one ", so the caller goes on only once the line is shown again. The buffer keeps a single copy
// of it.
TEST_F(DoorApiTest, AWarningDuringInputLineShowsTheLineAgain) {
  WriteNode(3);
  caller->Pause(50).Type("one ").WaitFor("You have 2 minutes left.\r\none ", 20).Type("two\r");
  char buffer[61];
  EXPECT_EQ(Run([&] {
              SetInactivityTimeout(0);
              InputLine(buffer, sizeof buffer);
            }),
            0);
  EXPECT_EQ(std::string(buffer), "one two");
  EXPECT_EQ(caller->Received(), "one \r\nYou have 2 minutes left.\r\none two\r\n");
}

}  // namespace

// This stands outside the unnamed namespace so that code in other files can link to it. Calling an
// empty std::function throws, hence the test.
void DoorMain() {
  if (door) door();
}
