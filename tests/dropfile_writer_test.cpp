// The dropfile writer: a door must never start on a dropfile that was not
// finished, and a text field can never add or end a line.
#include "programs/common/dropfile_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/host/host_screen.h"
#include "platform/runtime.h"
#include "support/fixtures.h"
#include "support/kit_run.h"

namespace {

class DropfileWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(chdir(door.dir.c_str()), 0); }
  void TearDown() override { (void)chdir("/"); }
  fixtures::TempBbs door;
};

TEST_F(DropfileWriterTest, FinishedFileStaysWithCrLfLines) {
  EXPECT_EQ(RunKit(
                [] {
                  CreateDropfile("TEST.DEF");
                  WriteDropfileLine("first");
                  WriteDropfileLine("");
                  WriteDropfileNumber(-300);
                  CloseDropfile();
                  platform::Halt(0);
                },
                {}),
            0);
  std::vector<uint8_t> bytes = door.ReadFile("TEST.DEF");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "first\r\n\r\n-300\r\n");
}

TEST_F(DropfileWriterTest, FileNotFinishedIsRemovedAtAnyEnd) {
  // A halt mid-file (a lost carrier during the ANSI probe ends the program
  // with exit code 99 between two lines) and a run-time error both remove it.
  EXPECT_EQ(RunKit(
                [] {
                  CreateDropfile("TEST.DEF");
                  WriteDropfileLine("COM1:");
                  platform::Halt(99);
                },
                {}),
            99);
  EXPECT_FALSE(door.Exists("TEST.DEF"));

  EXPECT_EQ(RunKit(
                [] {
                  CreateDropfile("TEST.DEF");
                  platform::RunError(101);
                },
                {}),
            101);
  EXPECT_FALSE(door.Exists("TEST.DEF"));
}

// A dropfile left by an earlier call is erased at any end before this run's
// file is finished: a halt in the start-up (a lost carrier is 99, a failed
// port 0), a run-time error, a plain halt. Only a finished file stays.
void ClaimThenHalt99() {
  ClaimDropfile("TEST.DEF");
  platform::Halt(99);
}
void ClaimThenHalt0() {
  ClaimDropfile("TEST.DEF");
  platform::Halt(0);
}
void ClaimThenRunError() {
  ClaimDropfile("TEST.DEF");
  platform::RunError(200);
}
void ClaimWriteAndFinish() {
  ClaimDropfile("TEST.DEF");
  CreateDropfile("TEST.DEF");
  WriteDropfileLine("new");
  CloseDropfile();
  platform::Halt(0);
}

TEST_F(DropfileWriterTest, AnOldFileIsErasedAtEveryEndWithoutAFinishedOne) {
  struct Case {
    const char* what;
    void (*program)();
    int exitCode;
    const char* left;  // the file's contents afterwards, or null when gone
  };
  const Case cases[] = {
      {"lost carrier", ClaimThenHalt99, 99, nullptr},
      {"halt", ClaimThenHalt0, 0, nullptr},
      {"run-time error", ClaimThenRunError, 200, nullptr},
      {"finished", ClaimWriteAndFinish, 0, "new\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(door.WriteFile("TEST.DEF", {'o', 'l', 'd'}));
    EXPECT_EQ(RunKit(c.program, {}), c.exitCode);
    if (c.left == nullptr) {
      EXPECT_FALSE(door.Exists("TEST.DEF"));
    } else {
      std::vector<uint8_t> bytes = door.ReadFile("TEST.DEF");
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.left);
    }
  }
  // Nothing to erase is no fault: nothing is shown.
  platform::host::ScreenReset();
  EXPECT_EQ(RunKit(ClaimThenHalt0, {}), 0);
  EXPECT_EQ(ScreenRows()[0], "");
}

TEST_F(DropfileWriterTest, LongFileCrossesTheBufferIntact) {
  EXPECT_EQ(RunKit(
                [] {
                  CreateDropfile("TEST.DEF");
                  for (int i = 0; i < 40; ++i) WriteDropfileLine(TextView{"0123456789abcdefghij", 20});
                  CloseDropfile();
                  platform::Halt(0);
                },
                {}),
            0);
  std::string expected;
  for (int i = 0; i < 40; ++i) expected += "0123456789abcdefghij\r\n";
  std::vector<uint8_t> bytes = door.ReadFile("TEST.DEF");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

TEST(DropfileLineText, LineBreaksAndEndOfFileBecomeSpaces) {
  const char raw[] =
      "a\rb\nc\x1a"
      "d\x1b[0m";
  Text line = DropfileLineText(TextView{raw, static_cast<uint8_t>(sizeof raw - 1)});
  EXPECT_EQ(std::string(line.chars, line.length), "a b c d\x1b[0m");
}

}  // namespace
