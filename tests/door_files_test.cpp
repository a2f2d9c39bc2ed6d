// ANSI and ASCII files and menus, and line editing, against a scripted
// caller: the file for the caller's terminal, the end at Ctrl-Z, the
// "More" prompt, a menu's hot keys, and EditLine's keys in each form.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gantry/door.h"
#include "support/door_caller.h"

namespace {

// Runs the door's file, menu and line-editing calls against a scripted caller and compares the
// bytes the caller received, its screens and the calls' results. A test puts files in the door's
// folder through Call, chains the caller's script onto the reference it returns, then hands the
// door's logic to Run, which leaves it in the global `door` for DoorMain. Results come back
// through locals the lambdas capture by reference. Call comes before each Run, since Run uses the
// caller that Call made.
std::function<void()> door;

const std::string E = "\x1b[";

typedef std::vector<std::pair<std::string, std::string>> Files;

class DoorFilesTest : public ::testing::Test {
 protected:
  // `door` outlives the fixture, and its lambda may refer to locals of the test body that are gone
  // by now, so it is cleared before another test can run it.
  void TearDown() override {
    caller.reset();
    door = nullptr;
  }
  // A fresh caller, `settings` as given, with `files` in the door's folder.
  DoorCaller& Call(const Files& files, const CallerSettings& settings = CallerSettings()) {
    // Assigning alone would build the new caller while the old one still lives; the reset makes
    // the old one go first.
    caller.reset();
    caller = std::make_unique<DoorCaller>(settings);
    for (const auto& f : files) std::ofstream(caller->Folder() + "/" + f.first, std::ios::binary) << f.second;
    return *caller;
  }
  int Run(std::function<void()> logic) {
    door = std::move(logic);
    return caller->Run();
  }
  std::unique_ptr<DoorCaller> caller;
};

CallerSettings WithoutAnsi() {
  CallerSettings s;
  s.ansi = false;
  return s;
}

std::string Lines(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

TEST_F(DoorFilesTest, ShowFileTakesTheFileForTheCallersTerminal) {
  struct Case {
    const char* name;
    Files files;
    bool ansi;
    const char* shown;
    uint8_t result;
    std::string received;
  } cases[] = {
      {"ANSI picks .ANS",
       {{"MENU.ANS", "ans"}, {"MENU.ASC", "asc"}, {"MENU", "plain"}},
       true,
       "MENU",
       kFileShown,
       "ans"},
      {"no ANSI picks .ASC", {{"MENU.ANS", "ans"}, {"MENU.ASC", "asc"}}, false, "MENU", kFileShown, "asc"},
      {"then the name as given", {{"MENU", "plain"}}, true, "MENU", kFileShown, "plain"},
      {"no ANSI never gets .ANS",
       {{"MENU.ANS", "ans"}, {"MENU", "plain"}},
       false,
       "MENU",
       kFileShown,
       "plain"},
      {"a name with an extension as given",
       {{"MENU.ANS", "ans"}, {"MENU.TXT", "txt"}},
       true,
       "MENU.TXT",
       kFileShown,
       "txt"},
      {"missing", {{"OTHER.ANS", "other"}}, true, "MENU", kFileMissing, ""},
      {"missing with an extension", {{"MENU.ANS", "ans"}}, true, "MENU.ASC", kFileMissing, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallerSettings settings;
    settings.ansi = c.ansi;
    Call(c.files, settings);
    uint8_t result = 99;
    EXPECT_EQ(Run([&] { result = ShowFile(c.shown); }), 0);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(caller->Received(), c.received);
  }
}

TEST_F(DoorFilesTest, TheTextEndsAtCtrlZAndItsCodesAreExpanded) {
  // Seven characters and 121 more make 128 bytes, the size of a SAUCE record, which art files
  // carry after the Ctrl-Z.
  std::string sauce = "SAUCE00" + std::string(121, 'x');
  Call({{"ART.ANS", "|12Hi @USERNAME@\r\n" + E + "5Cthere\r\n\x1a" + sauce}});
  EXPECT_EQ(Run([] { ShowFile("ART"); }), 0);
  EXPECT_EQ(caller->Received(),
            E + "0;1;31mHi " + fixtures::defaults::kUserName + "\r\n" + E + "5Cthere\r\n");
  EXPECT_EQ(caller->Screen().Row(2), "     there");
}

TEST_F(DoorFilesTest, ALineLongerThanATextKeepsACodeAtItsCutWhole) {
  // 253 characters, then a pipe code across the 255th.
  Call({{"LONG.ASC", std::string(253, 'x') + "|12R\r\n"}}, WithoutAnsi());
  EXPECT_EQ(Run([] { ShowFile("LONG"); }), 0);
  // The code takes characters 254 to 256. Split at 255 it would reach the caller as the text "|1"
  // and "2"; kept whole it is dropped, as there is no ANSI, and only the R follows.
  EXPECT_EQ(caller->Received(), std::string(253, 'x') + "R\r\n");
}

TEST_F(DoorFilesTest, AScreenfulEndsWithTheMorePrompt) {
  struct Case {
    const char* name;
    int screenLines;
    std::vector<std::string> answers;
    uint8_t result;
    int lastLine;  // the last line sent
    int prompts;
  } cases[] = {
      // 30 lines on 10 screen lines: a prompt after every 9.
      {"Y and Enter go on", 10, {"y", "\r", "Y"}, kFileShown, 30, 3},
      {"N stops", 10, {"y", "n"}, kFileStopped, 18, 2},
      {"= shows the rest", 10, {"="}, kFileShown, 30, 1},
      {"no screen length known: 24", 0, {"y"}, kFileShown, 30, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallerSettings settings;
    settings.screenLines = c.screenLines;
    DoorCaller& call = Call({{"LIST.ANS", Lines(1, 30)}}, settings);
    for (const std::string& answer : c.answers) call.WaitFor("More").Type(answer);
    uint8_t result = 99;
    EXPECT_EQ(Run([&] { result = ShowFile("LIST"); }), 0);
    EXPECT_EQ(result, c.result);
    const std::string& got = caller->Received();
    // The last line must be there and the next one not, which pins where the sending stopped: 18
    // but not 19 for "n".
    EXPECT_NE(got.find("line " + std::to_string(c.lastLine) + "\r\n"), std::string::npos) << got;
    EXPECT_EQ(got.find("line " + std::to_string(c.lastLine + 1) + "\r\n"), std::string::npos) << got;
    int prompts = 0;
    for (size_t at = got.find("More"); at != std::string::npos; at = got.find("More", at + 1)) ++prompts;
    EXPECT_EQ(prompts, c.prompts);
  }
}

TEST_F(DoorFilesTest, AFileThatPlacesTheCursorGetsNoPrompt) {
  Call({{"ART.ANS", E + "1;1H" + Lines(1, 60)}});
  uint8_t result = 99;
  EXPECT_EQ(Run([&] { result = ShowFile("ART"); }), 0);
  EXPECT_EQ(result, kFileShown);
  EXPECT_EQ(caller->Received().find("More"), std::string::npos);
}

TEST_F(DoorFilesTest, AMenuKeyEndsTheMenuAtOnceAndAfterItTheMenuWaitsForOne) {
  // The caller answers while the menu still comes (more than the port
  // holds): the rest is not sent.
  Call({{"MENU.ANS", Lines(1, 1000)}}).WaitFor("line 3\r\n").Type("xb");
  char key = 0;
  EXPECT_EQ(Run([&] { key = ShowMenu("MENU", "ABQ"); }), 0);
  // "x" is not among "ABQ" and is passed over; "b" matches and comes back as the capital in the
  // list. The 1000 lines are 9893 bytes, so the answer comes long before their end.
  EXPECT_EQ(key, 'B');
  EXPECT_EQ(caller->Received().find("line 1000"), std::string::npos);

  // A short menu: after it, only one of its keys answers.
  Call({{"MENU.ANS", Lines(1, 2)}}).WaitFor("line 2").Pause(1).Type("xq");
  EXPECT_EQ(Run([&] { key = ShowMenu("MENU", "ABQ"); }), 0);
  EXPECT_EQ(key, 'Q');
  EXPECT_EQ(caller->Received(), Lines(1, 2));

  // No menu file: the keys alone.
  Call({}).Type("a");
  EXPECT_EQ(Run([&] { key = ShowMenu("MENU", "ABQ"); }), 0);
  EXPECT_EQ(key, 'A');
}

TEST_F(DoorFilesTest, AMenuEndsTheSessionAsEveryInputCallDoes) {
  // The pause puts the hang-up after the menu, while ShowMenu waits for a key; the door then ends
  // from inside that call, with an exit code and no key returned.
  Call({{"MENU.ANS", Lines(1, 2)}}).WaitFor("line 2").Pause(2).HangUp();
  EXPECT_EQ(Run([] { ShowMenu("MENU", "ABQ"); }), kExitLostCaller);
}

struct EditCase {
  const char* name;
  std::string start;
  std::function<void(DoorCaller&)> keys;
  std::string line;
};

TEST_F(DoorFilesTest, EditLineEditsTheTextWithTheCursorKeys) {
  // The cursor starts behind the text. In "insertion" two Lefts take it from 5 to 3, so X lands
  // before "lo"; in "no further than the ends" the Right, the Left and the Backspace at the edges
  // do nothing, which leaves "abc" with 0 put in front.
  EditCase cases[] = {
      {"typing at the end", "Hello", [](DoorCaller& c) { c.Type(" you\r"); }, "Hello you"},
      {"insertion", "Hello", [](DoorCaller& c) { c.Key(kKeyLeft).Key(kKeyLeft).Type("X\r"); }, "HelXlo"},
      {"Home and End", "Hello", [](DoorCaller& c) { c.Key(kKeyHome).Type("A").Key(kKeyEnd).Type("Z\r"); },
       "AHelloZ"},
      {"Delete", "Hello", [](DoorCaller& c) { c.Key(kKeyHome).Key(kKeyDelete).Key(kKeyDelete).Type("\r"); },
       "llo"},
      {"Backspace inside", "Hello", [](DoorCaller& c) { c.Key(kKeyLeft).Type("\b\r"); }, "Helo"},
      {"Right", "Hello", [](DoorCaller& c) { c.Key(kKeyHome).Key(kKeyRight).Type("-\r"); }, "H-ello"},
      {"no further than the ends", "ab",
       [](DoorCaller& c) { c.Key(kKeyRight).Type("c").Key(kKeyHome).Key(kKeyLeft).Type("\b0\r"); }, "0abc"},
      {"the local keys", "Hello", [](DoorCaller& c) { c.SysopKey(kKeyHome).SysopTypes("A\r"); }, "AHello"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.keys(Call({}).Pause(0.5));
    char buffer[40];
    uint16_t length = 0;
    EXPECT_EQ(Run([&] {
                std::snprintf(buffer, sizeof buffer, "%s", c.start.c_str());
                length = EditLine(buffer, sizeof buffer);
              }),
              0);
    EXPECT_EQ(std::string(buffer), c.line);
    EXPECT_EQ(length, c.line.size());
    // Both screens show the line as it ended.
    EXPECT_EQ(caller->Screen().Row(1), c.line);
    EXPECT_EQ(caller->LocalScreen()[0], c.line);
  }
}

TEST_F(DoorFilesTest, EditLineTakesHomeAndEndInEveryFormTerminalsSend) {
  // The two lists pair by index: the cursor form, the two numbered forms, and the ESC O form of
  // application cursor mode.
  const char* homes[] = {"\x1b[H", "\x1b[1~", "\x1b[7~", "\x1bOH"};
  const char* ends[] = {"\x1b[F", "\x1b[4~", "\x1b[8~", "\x1bOF"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(homes[i] + 1);
    Call({}).Pause(0.5).Type(homes[i]).Type("A").Type(ends[i]).Type("Z\r");
    char buffer[40] = "Hello";
    EXPECT_EQ(Run([&] { EditLine(buffer, sizeof buffer); }), 0);
    EXPECT_EQ(std::string(buffer), "AHelloZ");
  }
}

TEST_F(DoorFilesTest, EditLineWithoutAnsiEditsOnlyAtTheEndAndKeepsItsCapacity) {
  // Left and Home move nothing without ANSI, so X goes at the end: "HelloX", two Backspaces back
  // to "Hell", then Y.
  Call({}, WithoutAnsi()).Pause(0.5).Key(kKeyLeft).Key(kKeyHome).Type("X\b\bY\r");
  char buffer[40] = "Hello";
  EXPECT_EQ(Run([&] { EditLine(buffer, sizeof buffer); }), 0);
  EXPECT_EQ(std::string(buffer), "HellY");
  EXPECT_EQ(caller->Received(), "HelloX\b \b\b \bY\r\n");

  // A text longer than the capacity is cut to it; a full line takes no more.
  Call({}).Pause(0.5).Key(kKeyHome).Type("X\r");
  char longer[10] = "123456789";
  // A capacity of 6 is five characters and the closing zero. The array itself is longer, so it is
  // the argument that cuts the text; the X after Home finds the line full and is refused.
  EXPECT_EQ(Run([&] { EditLine(longer, 6); }), 0);
  EXPECT_EQ(std::string(longer), "12345");
  EXPECT_EQ(caller->Screen().Row(1), "12345");
}

}  // namespace

// Stands outside the unnamed namespace so that the kit can link to it.
void DoorMain() {
  if (door) door();
}
