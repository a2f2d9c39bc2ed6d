// The example door ONELINER in this process, against a scripted caller on
// the emulated COM1 on the fixed clock: adding a line, the wall of the last
// ten, the time-out, a hang-up in the middle of the line, and callers' codes
// shown as they were typed. The wall file is read and built here from its
// documented layout, not through the door's own code.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gantry/door.h"
#include "platform/dos_files.h"
#include "platform/host/devices/machine_events.h"
#include "platform/host/devices/machine_time.h"
#include "platform/host/host_screen.h"
#include "support/caller_terminal.h"
#include "support/door_caller.h"
#include "support/file_size_limit.h"
#include "support/fixtures.h"

namespace {

const char kWallName[] = "ONELINER.DAT";
constexpr size_t kRecordSize = 98;

struct Line {
  uint32_t serial;
  std::string author;
  std::string text;
};

std::vector<uint8_t> Record(const Line& line) {
  std::vector<uint8_t> r(kRecordSize, ' ');
  for (int i = 0; i < 4; ++i) r[i] = static_cast<uint8_t>(line.serial >> (8 * i));
  r[4] = static_cast<uint8_t>(line.author.size());
  std::copy(line.author.begin(), line.author.end(), r.begin() + 5);
  r[35] = static_cast<uint8_t>(line.text.size());
  std::copy(line.text.begin(), line.text.end(), r.begin() + 36);
  unsigned sum = 0x4F4C;
  for (size_t i = 0; i < 96; ++i) sum += r[i];
  r[96] = static_cast<uint8_t>(sum);
  r[97] = static_cast<uint8_t>(sum >> 8);
  return r;
}

std::vector<Line> Lines(const std::vector<uint8_t>& file) {
  std::vector<Line> lines;
  for (size_t at = 0; at + kRecordSize <= file.size(); at += kRecordSize) {
    const uint8_t* r = file.data() + at;
    Line line;
    line.serial = r[0] | r[1] << 8 | r[2] << 16 | static_cast<uint32_t>(r[3]) << 24;
    line.author.assign(reinterpret_cast<const char*>(r + 5), r[4]);
    line.text.assign(reinterpret_cast<const char*>(r + 36), r[35]);
    lines.push_back(line);
  }
  return lines;
}

// Another node of the board adding its own line: it holds the wall file open
// (others may read, not write) from `from` to `until` seconds after the
// start and writes its record meanwhile, as the door itself does.
struct OtherNode {
  uint64_t openAt = 0;
  uint64_t closeAt = 0;
  std::vector<uint8_t> record;
  platform::FileHandle handle = 0;
  bool open = false;
  bool done = false;
};
OtherNode other;

uint64_t OtherNodeDue(void*) {
  if (other.done) return platform::host::kNever;
  return other.open ? other.closeAt : other.openAt;
}
void OtherNodeAdvance(void*, uint64_t when) {
  if (!other.open && !other.done && when >= other.openAt) {
    const char name[] = "ONELINER.DAT";
    ASSERT_EQ(platform::DosOpen(name, sizeof name - 1, platform::kAccessReadWrite | platform::kShareDenyWrite,
                                &other.handle),
              0);
    other.open = true;
    uint16_t done = 0;
    platform::DosSeek(other.handle, 0);
    platform::DosWrite(other.handle, other.record.data(), static_cast<uint16_t>(other.record.size()), &done);
  }
  if (other.open && when >= other.closeAt) {
    platform::DosClose(other.handle);
    other.open = false;
    other.done = true;
  }
}
platform::host::LineBackEnd* NoLine(void*) { return nullptr; }

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The pipe colours of the door's texts as the caller's terminal shows them.
const CellLook kYellow{AnsiColour::kYellow, AnsiColour::kBlack, true, false};     // |14
const CellLook kLightGreen{AnsiColour::kGreen, AnsiColour::kBlack, true, false};  // |10
const CellLook kLightGrey{AnsiColour::kWhite, AnsiColour::kBlack, false, false};  // |07
const CellLook kLightCyan{AnsiColour::kCyan, AnsiColour::kBlack, true, false};    // |11

class OnelinerDoorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    caller = std::make_unique<DoorCaller>();
    saved = std::filesystem::current_path();
    // The door's folder: the BBS starts the door in it.
    std::filesystem::current_path(folder.dir);
  }
  void TearDown() override {
    std::filesystem::current_path(saved);
    caller.reset();
  }
  void WriteWall(const std::vector<Line>& lines) {
    std::vector<uint8_t> bytes;
    for (const Line& line : lines) {
      std::vector<uint8_t> r = Record(line);
      bytes.insert(bytes.end(), r.begin(), r.end());
    }
    ASSERT_TRUE(folder.WriteFile(kWallName, bytes));
  }
  std::vector<uint8_t> WallFile() { return folder.ReadFile(kWallName); }
  // A second caller on the same node after the first one.
  void NextCaller() {
    caller.reset();
    caller = std::make_unique<DoorCaller>();
  }

  fixtures::TempBbs folder;
  std::filesystem::path saved;
  std::unique_ptr<DoorCaller> caller;
  const std::string name = fixtures::defaults::kUserName;
};

TEST_F(OnelinerDoorTest, ACallerAddsALineAndTheNextOneSeesIt) {
  caller->WaitFor("Nobody has written on the wall yet.")
      .WaitFor("Add a one-liner? [Y/N] ")
      .Type("y")
      .WaitFor("Yes")
      .WaitFor("> ")
      .Type("Hello, wall\r")
      .WaitFor("On the wall: Hello, wall")
      .WaitFor("Goodbye!");
  EXPECT_EQ(caller->Run(), 0);
  const CallerTerminal& screen = caller->Screen();
  EXPECT_EQ(screen.Text(),
            "\n"
            "The One-Liner Wall\n"
            "------------------  (P at the question pages the sysop)\n"
            "Nobody has written on the wall yet.\n"
            "\n"
            "Add a one-liner? [Y/N] Yes\n"
            "Your line, at most 60 characters (Enter alone adds nothing):\n"
            "> Hello, wall\n"
            "On the wall: Hello, wall\n"
            "Thank you for visiting the wall. Goodbye!");
  EXPECT_TRUE(screen.At(2, 1).look == kLightCyan);
  EXPECT_TRUE(screen.At(6, 1).look == kYellow);
  EXPECT_TRUE(screen.At(6, 24).look == kLightGrey) << "the answer";
  EXPECT_TRUE(screen.At(9, 1).look == kLightGreen);
  EXPECT_TRUE(screen.At(9, 14).look == kLightGrey) << "the caller's line";
  const std::string& seen = caller->Received();
  EXPECT_TRUE(Contains(seen, "Add a one-liner? [Y/N] \x1b[0;37mYes\r\n")) << seen;
  EXPECT_TRUE(Contains(seen, "> Hello, wall\r\n")) << seen;
  EXPECT_TRUE(Contains(seen, "On the wall: \x1b[0;37mHello, wall\r\n")) << seen;
  EXPECT_EQ(WallFile(), Record({1, name, "Hello, wall"}));
  EXPECT_EQ(caller->NodeRecordFile(), caller->NodeRecord().bytes);

  NextCaller();
  caller->WaitFor(": Hello, wall").WaitFor("[Y/N] ").Type("n").WaitFor("No").WaitFor("Goodbye!");
  EXPECT_EQ(caller->Run(), 0);
  EXPECT_EQ(caller->Screen().Row(4), name + ": Hello, wall");
  EXPECT_TRUE(caller->Screen().At(4, 1).look == kLightGreen) << "the author";
  EXPECT_TRUE(caller->Screen().At(4, name.size() + 1).look == kLightGrey);
  EXPECT_EQ(caller->Screen().Row(6), "Add a one-liner? [Y/N] No");
  EXPECT_TRUE(Contains(caller->Received(), name + "\x1b[0;37;40m: Hello, wall\r\n")) << caller->Received();
  EXPECT_TRUE(Contains(caller->Received(), "[Y/N] \x1b[0;37mNo\r\n")) << caller->Received();
  EXPECT_EQ(WallFile(), Record({1, name, "Hello, wall"}));
}

// From a BBS's DOOR32.SYS the wall shows the caller's alias, the name the
// board knows him by (line 7), never his real name (line 6).
TEST_F(OnelinerDoorTest, TheWallShowsTheCallersAlias) {
  const std::string door32 =
      "1\r\n0\r\n38400\r\nExample BBS 1.0\r\n12\r\nGrace Hopper\r\nAmazing\r\n50\r\n30\r\n1\r\n1\r\n";
  ASSERT_TRUE(folder.WriteFile("door32.sys", std::vector<uint8_t>(door32.begin(), door32.end())));
  caller->WaitFor("[Y/N] ").Type("y").WaitFor("> ").Type("hi\r").WaitFor("Goodbye!");
  EXPECT_EQ(caller->Run({"-F" + folder.Path("door32.sys")}), 0);
  EXPECT_EQ(WallFile(), Record({1, "Amazing", "hi"}));
  EXPECT_FALSE(Contains(caller->Received(), "Grace Hopper")) << caller->Received();
}

TEST_F(OnelinerDoorTest, TheWallKeepsTheLastTenLines) {
  // Serials out of file order, as a wall that went round a few times has them.
  std::vector<Line> lines;
  for (uint32_t serial : {11, 12, 13, 4 + 10, 15, 6, 7, 8, 9, 10})
    lines.push_back({serial, "Caller " + std::to_string(serial), "line " + std::to_string(serial)});
  WriteWall(lines);
  caller->WaitFor("[Y/N] ").Type("y").WaitFor("> ").Type("sixteen\r").WaitFor("Goodbye!");
  EXPECT_EQ(caller->Run(), 0);
  // Oldest first, under the heading.
  EXPECT_EQ(caller->Screen().Row(4), "Caller 6: line 6");
  EXPECT_EQ(caller->Screen().Row(13), "Caller 15: line 15");
  // The oldest line (6, the sixth record) gave its record to the new one.
  std::vector<Line> after = Lines(WallFile());
  ASSERT_EQ(after.size(), 10u);
  EXPECT_EQ(after[5].serial, 16u);
  EXPECT_EQ(after[5].text, "sixteen");
  EXPECT_EQ(after[0].text, "line 11");

  NextCaller();
  caller->WaitFor("[Y/N] ").Type("n").WaitFor("Goodbye!");
  EXPECT_EQ(caller->Run(), 0);
  EXPECT_EQ(caller->Screen().Row(4), "Caller 7: line 7");
  EXPECT_EQ(caller->Screen().Row(12), "Caller 15: line 15");
  EXPECT_EQ(caller->Screen().Row(13), name + ": sixteen");
  EXPECT_FALSE(Contains(caller->Screen().Text(), "line 6\n"));
}

TEST_F(OnelinerDoorTest, ATornRecordIsNoLine) {
  std::vector<uint8_t> good = Record({1, "Ann", "kept"});
  std::vector<uint8_t> torn = Record({2, "Bob", "torn"});
  torn[40] ^= 0x20;  // one byte changed after the check word was made
  std::vector<uint8_t> bytes = good;
  bytes.insert(bytes.end(), torn.begin(), torn.end());
  bytes.insert(bytes.end(), good.begin(), good.begin() + 50);  // half a record at the end
  ASSERT_TRUE(folder.WriteFile(kWallName, bytes));
  caller->WaitFor("Ann: kept").WaitFor("[Y/N] ").Type("y").WaitFor("> ").Type("new\r").WaitFor("Goodbye!");
  EXPECT_EQ(caller->Run(), 0);
  EXPECT_EQ(caller->Screen().Row(4), "Ann: kept");
  EXPECT_EQ(caller->Screen().Row(5), "") << "one line only";
  EXPECT_FALSE(Contains(caller->Received(), "Bob"));
  // The new line takes the place of the half record; the torn one stays as it was.
  std::vector<uint8_t> expected(bytes.begin(), bytes.begin() + 2 * kRecordSize);
  std::vector<uint8_t> added = Record({2, name, "new"});
  expected.insert(expected.end(), added.begin(), added.end());
  EXPECT_EQ(WallFile(), expected);
}

TEST_F(OnelinerDoorTest, ACallerWhoTypesNothingIsTimedOut) {
  WriteWall({{1, "Ann", "hello"}});
  std::vector<uint8_t> before = WallFile();
  caller->WaitFor("Add a one-liner? [Y/N] ").WaitFor("Are you still there?", 250).WaitFor("ended", 70);
  EXPECT_EQ(caller->Run(), kExitInactive);
  EXPECT_NEAR(caller->SecondsSinceStart(), 300, 2);
  EXPECT_EQ(caller->Screen().Row(6), "Add a one-liner? [Y/N]");
  EXPECT_EQ(WallFile(), before);
  EXPECT_EQ(caller->NodeRecordFile(), caller->NodeRecord().bytes);
}

TEST_F(OnelinerDoorTest, AHangUpInTheMiddleOfTheLineAddsNothing) {
  WriteWall({{1, "Ann", "hello"}});
  std::vector<uint8_t> before = WallFile();
  caller->WaitFor("[Y/N] ").Type("y").WaitFor("> ").Type("half a li").WaitFor("half a li").Pause(5).HangUp();
  EXPECT_EQ(caller->Run(), kExitLostCaller);
  EXPECT_NEAR(caller->SecondsSinceStart(), 5, 0.5) << "the door ended at the hang-up";
  EXPECT_EQ(caller->Screen().Row(8), "> half a li") << "the line was echoed up to the hang-up";
  EXPECT_EQ(WallFile(), before);
  EXPECT_EQ(caller->NodeRecordFile(), caller->NodeRecord().bytes);
}

TEST_F(OnelinerDoorTest, CallersCodesAreShownAsTheyWereTyped) {
  WriteWall({{1, "@USERNAME@|12", "|04@X1F@CLS@\x1b[2J"}});
  const std::string typed = "|12 @CLS@ @X4F @USERNAME@";
  caller->WaitFor("[Y/N] ").Type("y").WaitFor("> ").Type(typed + "\r").WaitFor("Goodbye!");
  EXPECT_EQ(caller->Run(), 0);
  // Every line where it belongs and as it was written: nothing cleared the
  // screen, the ESC of a stored line shows as "?".
  const CallerTerminal& screen = caller->Screen();
  EXPECT_EQ(screen.Row(2), "The One-Liner Wall");
  EXPECT_EQ(screen.Row(4), "@USERNAME@|12: |04@X1F@CLS@?[2J");
  EXPECT_EQ(screen.Row(8), "> " + typed);
  EXPECT_EQ(screen.Row(9), "On the wall: " + typed);
  // No code took its colour: the author in the door's light green, the
  // texts in its light grey, cell by cell.
  for (int column = 1; column <= 13; ++column)
    EXPECT_TRUE(screen.At(4, column).look == kLightGreen) << "row 4, column " << column;
  for (int column = 14; column <= 31; ++column)
    EXPECT_TRUE(screen.At(4, column).look == kLightGrey) << "row 4, column " << column;
  for (int column = 3; column <= 2 + static_cast<int>(typed.size()); ++column)
    EXPECT_TRUE(screen.At(8, column).look == kLightGrey) << "row 8, column " << column;
  const std::string& seen = caller->Received();
  EXPECT_TRUE(Contains(seen, "@USERNAME@|12\x1b[0;37;40m: |04@X1F@CLS@?[2J\r\n")) << seen;
  EXPECT_TRUE(Contains(seen, "> " + typed + "\r\n")) << seen;
  EXPECT_TRUE(Contains(seen, "On the wall: \x1b[0;37m" + typed + "\r\n")) << seen;
  EXPECT_FALSE(Contains(seen, "\x1b[2J")) << seen;
  EXPECT_FALSE(Contains(seen, "\x1b[0;1;31m")) << seen;   // |12
  EXPECT_FALSE(Contains(seen, "\x1b[0;31m")) << seen;     // |04
  EXPECT_FALSE(Contains(seen, "\x1b[0;37;41m")) << seen;  // @X4F
  std::vector<Line> after = Lines(WallFile());
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[1].text, typed);
}

TEST_F(OnelinerDoorTest, ALineAddedWhileAnotherNodeWritesWaitsForItsTurn) {
  struct Case {
    double holdUntil;  // seconds after the start
    bool added;
  } cases[] = {
      {2.8, true},   // held for 0.8 s after the Enter: the attempts wait it out
      {6.0, false},  // held for 4 s: 21 attempts a tick apart give up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holdUntil);
    NextCaller();
    folder.Remove(kWallName);
    uint64_t start = platform::host::MachineNanoseconds();
    other = OtherNode{};
    other.openAt = start + 1500000000ull;
    other.closeAt = start + static_cast<uint64_t>(c.holdUntil * 1e9);
    other.record = Record({1, "Other Node", "theirs"});
    platform::host::AddClockedDevice({&other, OtherNodeDue, OtherNodeAdvance, NoLine});
    // Enter at about 1.8 s, while the other node holds the file.
    caller->WaitFor("[Y/N] ")
        .Type("y")
        .WaitFor("> ")
        .Pause(1.7)
        .Type("mine\r")
        .WaitFor(c.added ? "On the wall: mine" : "The wall is busy just now; your line was not added.")
        .WaitFor("Goodbye!");
    EXPECT_EQ(caller->Run(), 0);
    platform::host::RemoveClockedDevice(&other);
    const std::string& seen = caller->Received();
    std::vector<uint8_t> expected = other.record;
    if (c.added) {
      std::vector<uint8_t> mine = Record({2, name, "mine"});
      expected.insert(expected.end(), mine.begin(), mine.end());
      EXPECT_TRUE(Contains(seen, "On the wall: \x1b[0;37mmine\r\n")) << seen;
      EXPECT_EQ(caller->Screen().Row(9), "On the wall: mine");
    } else {
      EXPECT_TRUE(Contains(seen, "The wall is busy just now; your line was not added.")) << seen;
      EXPECT_EQ(caller->Screen().Row(9), "The wall is busy just now; your line was not added.");
    }
    EXPECT_EQ(WallFile(), expected);
  }
}

// A full disk: the file may grow by 40 bytes only, less than a record. A
// local session on a node without node files (nothing to write back), the
// sysop typing.
TEST_F(OnelinerDoorTest, AFullDiskLeavesTheWallAsItWas) {
  WriteWall({{1, "Ann", "one"}, {2, "Bob", "two"}});
  std::vector<uint8_t> before = WallFile();
  platform::host::PushKeys({'y', 'f', 'u', 'l', 'l', '\r'});
  int code = WithFileSizeLimit(before.size() + 40, [&] { return caller->Run({"-N7"}); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(WallFile(), before);
  bool told = false;
  for (const std::string& row : caller->LocalScreen())
    told = told || Contains(row, "The wall could not be written");
  EXPECT_TRUE(told);
}

TEST_F(OnelinerDoorTest, EnterAloneAddsNothing) {
  caller->WaitFor("[Y/N] ").Type("y").WaitFor("> ").Type("\r").WaitFor("Goodbye!");
  EXPECT_EQ(caller->Run(), 0);
  EXPECT_EQ(caller->Screen().Row(9), "Thank you for visiting the wall. Goodbye!");
  EXPECT_TRUE(WallFile().empty());
}

// P at the question pages the sysop: answered, it becomes a chat both
// ways; unanswered, the caller hears so. Either way the question comes again.
TEST_F(OnelinerDoorTest, PAtTheQuestionPagesTheSysop) {
  caller->WaitFor("[Y/N] ").Type("p").WaitFor("Paging the sysop").SysopAlt('C').WaitFor("chat with you.");
  caller->Type("hi sysop\r")
      .Pause(0.1)
      .SysopTypes("hi caller\r")
      .SysopAlt('C')
      .WaitFor("The chat has ended.");
  caller->WaitFor("[Y/N] ")
      .Type("p")
      .WaitFor("did not answer", 35)
      .WaitFor("[Y/N] ")
      .Type("n")
      .WaitFor("Goodbye!");
  EXPECT_EQ(caller->Run(), 0);
  const std::string text = caller->Screen().Text();
  EXPECT_TRUE(Contains(text, "\nhi sysop\nhi caller\n")) << text;
  EXPECT_TRUE(WallFile().empty());
}

}  // namespace
