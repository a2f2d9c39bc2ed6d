// The dropfile writer: a door must never start on a dropfile that was not
// finished, and a text field can never add or end a line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "programs/common/dropfile_writer.h"
#include "support/fixtures.h"
#include "support/kit_run.h"
#include "platform/runtime.h"

namespace {

class DropfileWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(chdir(door.dir.c_str()), 0);
  }
  void TearDown() override { (void)chdir("/"); }
  fixtures::TempBbs door;
};

TEST_F(DropfileWriterTest, FinishedFileStaysWithCrLfLines) {
  EXPECT_EQ(RunKit(
                [] {
                  DropfileWriter out;
                  CreateDropfile(out, "TEST.DEF");
                  WriteDropfileLine(out, "first");
                  WriteDropfileLine(out, "");
                  WriteDropfileNumber(out, -300);
                  CloseDropfile(out);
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
                  DropfileWriter out;
                  CreateDropfile(out, "TEST.DEF");
                  WriteDropfileLine(out, "COM1:");
                  platform::Halt(99);
                },
                {}),
            99);
  EXPECT_FALSE(door.Exists("TEST.DEF"));

  EXPECT_EQ(RunKit(
                [] {
                  DropfileWriter out;
                  CreateDropfile(out, "TEST.DEF");
                  platform::RunError(101);
                },
                {}),
            101);
  EXPECT_FALSE(door.Exists("TEST.DEF"));
}

TEST(DropfileLineText, LineBreaksAndEndOfFileBecomeSpaces) {
  const char raw[] = "a\rb\nc\x1a" "d\x1b[0m";
  Text line = DropfileLineText(TextView{raw, static_cast<uint8_t>(sizeof raw - 1)});
  EXPECT_EQ(std::string(line.chars, line.length), "a b c d\x1b[0m");
}

}  // namespace
