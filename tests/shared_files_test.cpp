// OpenSharedFile against another node working on the same file in the
// moment between two of the kit's file calls.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "gantry/door.h"
#include "platform/host/host_files.h"
#include "support/fixtures.h"
#include "support/machine_fixture.h"

namespace {

class SharedFileTest : public FixedClockMachineTest {
 protected:
  void SetUp() override {
    FixedClockMachineTest::SetUp();
    setenv("GANTRY_DRIVE_C", folder.dir.c_str(), 1);
  }
  void TearDown() override {
    platform::host::SetOpeningCallHook(nullptr, nullptr);
    platform::host::CloseAllHostFiles();
    unsetenv("GANTRY_DRIVE_C");
    FixedClockMachineTest::TearDown();
  }
  // The record of four bytes the file starts with, or "" when it has none.
  static std::string FirstRecord(platform::RecordFile& file) {
    char record[4];
    platform::FileSeek(file, 0);
    platform::FileBlockRead(file, record, 1);
    if (platform::IoResult() != 0) return "";
    return std::string(record, 4);
  }
  fixtures::TempBbs folder;
};

// Another node makes the file and writes its first line (and tells its
// caller so) at the first opening call this node makes.
struct OtherNode {
  std::string path;
  bool done = false;
  static void Act(void* self) {
    OtherNode& node = *static_cast<OtherNode*>(self);
    if (node.done) return;
    node.done = true;
    std::ofstream(node.path, std::ios::binary) << "LINE";
  }
};

TEST_F(SharedFileTest, AFileAnotherNodeMakesMeanwhileKeepsWhatItWrote) {
  OtherNode other{folder.Path("WALL.DAT")};
  platform::host::SetOpeningCallHook(OtherNode::Act, &other);
  platform::RecordFile file;
  ASSERT_TRUE(OpenSharedFile(file, View("C:WALL.DAT"), 4));
  EXPECT_TRUE(other.done);
  EXPECT_EQ(FirstRecord(file), "LINE");
  platform::FileClose(file);
  EXPECT_EQ(folder.ReadFile("WALL.DAT"), (std::vector<uint8_t>{'L', 'I', 'N', 'E'}));
}

TEST_F(SharedFileTest, AMissingFileIsMadeEmptyAndAnExistingOneKeepsItsRecords) {
  platform::RecordFile file;
  ASSERT_TRUE(OpenSharedFile(file, View("C:NEW.DAT"), 4));
  EXPECT_EQ(FirstRecord(file), "");
  platform::FileClose(file);
  EXPECT_TRUE(folder.Exists("NEW.DAT"));
  EXPECT_TRUE(folder.ReadFile("NEW.DAT").empty());

  ASSERT_TRUE(folder.WriteFile("OLD.DAT", {'A', 'B', 'C', 'D'}));
  ASSERT_TRUE(OpenSharedFile(file, View("C:OLD.DAT"), 4));
  EXPECT_EQ(FirstRecord(file), "ABCD");
  platform::FileClose(file);
}

}  // namespace
