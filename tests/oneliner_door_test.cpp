// The example door ONELINER in this process, against a caller on the
// emulated COM1 on the fixed clock: adding a line, the wall of the last ten,
// the time-out, a hang-up in the middle of the line, and callers' codes
// shown as they were typed. The wall file is read and built here from its
// documented layout, not through the door's own code.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gantry/door.h"
#include "support/door_caller.h"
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

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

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
  caller->TypeAt(1, "y");
  caller->TypeAt(2, "Hello, wall\r");
  EXPECT_EQ(caller->RunDoor(), 0);
  std::string seen = caller->Received();
  EXPECT_TRUE(Contains(seen, "Nobody has written on the wall yet.")) << seen;
  EXPECT_TRUE(Contains(seen, "Add a one-liner? [Y/N] \x1b[0;37mYes\r\n")) << seen;
  EXPECT_TRUE(Contains(seen, "> Hello, wall\r\n")) << seen;
  EXPECT_TRUE(Contains(seen, "On the wall: \x1b[0;37mHello, wall\r\n")) << seen;
  EXPECT_TRUE(Contains(seen, "Goodbye!")) << seen;
  EXPECT_EQ(WallFile(), Record({1, name, "Hello, wall"}));
  EXPECT_EQ(caller->NodeRecordFile(), caller->NodeRecord().bytes);

  NextCaller();
  caller->TypeAt(1, "n");
  EXPECT_EQ(caller->RunDoor(), 0);
  seen = caller->Received();
  EXPECT_TRUE(Contains(seen, name + "\x1b[0;37;40m: Hello, wall\r\n")) << seen;
  EXPECT_TRUE(Contains(seen, "[Y/N] \x1b[0;37mNo\r\n")) << seen;
  EXPECT_EQ(WallFile(), Record({1, name, "Hello, wall"}));
}

TEST_F(OnelinerDoorTest, TheWallKeepsTheLastTenLines) {
  // Serials out of file order, as a wall that went round a few times has them.
  std::vector<Line> lines;
  for (uint32_t serial : {11, 12, 13, 4 + 10, 15, 6, 7, 8, 9, 10})
    lines.push_back({serial, "Caller " + std::to_string(serial), "line " + std::to_string(serial)});
  WriteWall(lines);
  caller->TypeAt(1, "y");
  caller->TypeAt(2, "sixteen\r");
  EXPECT_EQ(caller->RunDoor(), 0);
  std::string seen = caller->Received();
  // Oldest first.
  size_t six = seen.find("line 6\r\n"), fifteen = seen.find("line 15\r\n");
  EXPECT_NE(six, std::string::npos) << seen;
  EXPECT_LT(six, fifteen) << seen;
  // The oldest line (6, the sixth record) gave its record to the new one.
  std::vector<Line> after = Lines(WallFile());
  ASSERT_EQ(after.size(), 10u);
  EXPECT_EQ(after[5].serial, 16u);
  EXPECT_EQ(after[5].text, "sixteen");
  EXPECT_EQ(after[0].text, "line 11");

  NextCaller();
  caller->TypeAt(1, "n");
  EXPECT_EQ(caller->RunDoor(), 0);
  seen = caller->Received();
  EXPECT_FALSE(Contains(seen, "line 6\r\n")) << seen;
  EXPECT_LT(seen.find("line 15\r\n"), seen.find("sixteen\r\n")) << seen;
}

TEST_F(OnelinerDoorTest, ATornRecordIsNoLine) {
  std::vector<uint8_t> good = Record({1, "Ann", "kept"});
  std::vector<uint8_t> torn = Record({2, "Bob", "torn"});
  torn[40] ^= 0x20;  // one byte changed after the check word was made
  std::vector<uint8_t> bytes = good;
  bytes.insert(bytes.end(), torn.begin(), torn.end());
  bytes.insert(bytes.end(), good.begin(), good.begin() + 50);  // half a record at the end
  ASSERT_TRUE(folder.WriteFile(kWallName, bytes));
  caller->TypeAt(1, "y");
  caller->TypeAt(2, "new\r");
  EXPECT_EQ(caller->RunDoor(), 0);
  std::string seen = caller->Received();
  EXPECT_TRUE(Contains(seen, "Ann")) << seen;
  EXPECT_FALSE(Contains(seen, "Bob")) << seen;
  // The new line takes the place of the half record; the torn one stays as it was.
  std::vector<uint8_t> expected(bytes.begin(), bytes.begin() + 2 * kRecordSize);
  std::vector<uint8_t> added = Record({2, name, "new"});
  expected.insert(expected.end(), added.begin(), added.end());
  EXPECT_EQ(WallFile(), expected);
}

TEST_F(OnelinerDoorTest, ACallerWhoTypesNothingIsTimedOut) {
  WriteWall({{1, "Ann", "hello"}});
  std::vector<uint8_t> before = WallFile();
  EXPECT_EQ(caller->RunDoor(), kExitInactive);
  EXPECT_NEAR(caller->SecondsSinceStart(), 300, 2);
  std::string seen = caller->Received();
  EXPECT_TRUE(Contains(seen, "Are you still there?")) << seen;
  EXPECT_EQ(WallFile(), before);
  EXPECT_EQ(caller->NodeRecordFile(), caller->NodeRecord().bytes);
}

TEST_F(OnelinerDoorTest, AHangUpInTheMiddleOfTheLineAddsNothing) {
  WriteWall({{1, "Ann", "hello"}});
  std::vector<uint8_t> before = WallFile();
  caller->TypeAt(1, "y");
  caller->TypeAt(2, "half a li");
  caller->HangUpAt(5);
  EXPECT_EQ(caller->RunDoor(), kExitLostCaller);
  EXPECT_NEAR(caller->SecondsSinceStart(), 5, 0.5);
  EXPECT_TRUE(Contains(caller->Received(), "> half a li")) << "the line was echoed up to the hang-up";
  EXPECT_EQ(WallFile(), before);
  EXPECT_EQ(caller->NodeRecordFile(), caller->NodeRecord().bytes);
}

TEST_F(OnelinerDoorTest, CallersCodesAreShownAsTheyWereTyped) {
  WriteWall({{1, "@USERNAME@|12", "|04@X1F@CLS@\x1b[2J"}});
  const std::string typed = "|12 @CLS@ @X4F @USERNAME@";
  caller->TypeAt(1, "y");
  caller->TypeAt(2, typed + "\r");
  EXPECT_EQ(caller->RunDoor(), 0);
  std::string seen = caller->Received();
  EXPECT_TRUE(Contains(seen, "@USERNAME@|12\x1b[0;37;40m: |04@X1F@CLS@?[2J\r\n")) << seen;
  EXPECT_TRUE(Contains(seen, "> " + typed + "\r\n")) << seen;
  EXPECT_TRUE(Contains(seen, "On the wall: \x1b[0;37m" + typed + "\r\n")) << seen;
  // No code took effect: no clear screen, none of the codes' colours.
  EXPECT_FALSE(Contains(seen, "\x1b[2J")) << seen;
  EXPECT_FALSE(Contains(seen, "\x1b[0;1;31m")) << seen;   // |12
  EXPECT_FALSE(Contains(seen, "\x1b[0;31m")) << seen;     // |04
  EXPECT_FALSE(Contains(seen, "\x1b[0;37;41m")) << seen;  // @X4F
  std::vector<Line> after = Lines(WallFile());
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[1].text, typed);
}

TEST_F(OnelinerDoorTest, EnterAloneAddsNothing) {
  caller->TypeAt(1, "y");
  caller->TypeAt(2, "\r");
  EXPECT_EQ(caller->RunDoor(), 0);
  EXPECT_TRUE(WallFile().empty());
}

}  // namespace
