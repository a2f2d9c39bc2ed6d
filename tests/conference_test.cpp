// Reading one conference from the board's CONFER.CFG: the record, the
// message-base path, and the failures that stop the program.
#include "kit/output/conference.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "kit/base/session_state.h"
#include "platform/dos_files.h"
#include "platform/host/host_files.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_runtime.h"
#include "platform/host/host_screen.h"
#include "platform/tick.h"
#include "support/fake_port.h"
#include "support/fixtures.h"

namespace {

using platform::host::ScreenRowText;

std::string Str(TextView v) { return std::string(v.chars, v.length); }

class ConferenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&ConferenceRecord, 0, sizeof ConferenceRecord);
    MessageBasePath.Clear();
    std::string home = bbs.dir + "\\";
    ASSERT_LT(home.size(), 80u);
    HomeDir.Assign(TextView{home.data(), static_cast<uint8_t>(home.size())});
    platform::host::ScreenReset();
    platform::host::SetFixedClock(1997, 1, 5, 12, 0, 0, 0);
  }
  void TearDown() override {
    platform::host::CloseAllHostFiles();
    HomeDir.Clear();
    platform::host::UseRealClock();
  }
  fixtures::TempBbs bbs;
};

TEST_F(ConferenceTest, EachConferenceGivesItsRecordAndMessageBase) {
  ASSERT_TRUE(bbs.WriteConferences(fixtures::DefaultConferences()));
  struct Case {
    uint8_t conference;
    const char* name;
    const char* messageBase;
  } cases[] = {
      {0, "Main Board", "NODIR"},  // 0 and 1 both read the first record
      {1, "Main Board", "NODIR"},
      {2, "Programming", "C:\\BBS\\CONF\\PROG\\MSGBASE\\"},
      {3, "Trading Post", "NODIR"},
  };
  for (const Case& c : cases) {
    ReadConference(c.conference);
    EXPECT_EQ(Str(ConferenceRecord.ConferenceName()), c.name) << int(c.conference);
    EXPECT_EQ(Str(MessageBasePath), c.messageBase) << int(c.conference);
  }
  // The file is closed again after each read.
  EXPECT_EQ(platform::host::OpenHostFileCount(), 0);
  // Opened with read/write access while others may only read.
  EXPECT_EQ(platform::GetFileMode(), platform::kAccessReadWrite | platform::kShareDenyWrite);
}

// Above 200 nothing is read, and the record is empty: a name left from the
// conference read before would name the wrong conference.
TEST_F(ConferenceTest, AboveTwoHundredNothingIsReadAndTheRecordIsEmpty) {
  // No file at all: it is not touched.
  ReadConference(201);
  EXPECT_EQ(Str(MessageBasePath), "NODIR");
  EXPECT_EQ(Str(ConferenceRecord.ConferenceName()), "");

  ASSERT_TRUE(bbs.WriteConferences(fixtures::DefaultConferences()));
  ReadConference(2);
  ASSERT_EQ(Str(ConferenceRecord.ConferenceName()), "Programming");
  ReadConference(255);
  EXPECT_EQ(Str(MessageBasePath), "NODIR");
  EXPECT_EQ(Str(ConferenceRecord.ConferenceName()), "");
  EXPECT_EQ(Str(ConferenceRecord.ConferencePath()), "");
}

TEST_F(ConferenceTest, MessageBasePathFromThePathAsStored) {
  struct Case {
    std::string path;
    bool hasMessageBase;
    std::string expected;
  } cases[] = {
      {"C:\\BBS\\GAMES", true, "C:\\BBS\\GAMESMSGBASE\\"},  // no separator added
      {"", true, "NODIR"},
      {"C:\\BBS\\GAMES\\", false, "NODIR"},
      {std::string(75, 'D'), true, std::string(75, 'D') + "MSGB"},  // cut at 79
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(bbs.WriteConferences({fixtures::MakeConference("Games", c.path, c.hasMessageBase)}));
    ReadConference(1);
    EXPECT_EQ(Str(MessageBasePath), c.expected) << c.path;
  }
}

TEST_F(ConferenceTest, NameWithADamagedLengthIsCutAtItsCapacity) {
  records::RecordBytes conference = fixtures::MakeConference("ABCDEFGHIJKLMNOP", "C:\\BBS\\", true);
  conference.bytes[0] = 200;  // claims more than the 16 characters of the field
  ASSERT_TRUE(bbs.WriteConferences({conference}));
  ReadConference(1);
  EXPECT_EQ(Str(ConferenceRecord.ConferenceName()), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(Str(MessageBasePath), "C:\\BBS\\MSGBASE\\");
}

uint8_t conferenceToRead = 0;
void ReadTheConference() { ReadConference(conferenceToRead); }

int RunRead(uint8_t conference) {
  conferenceToRead = conference;
  const char* argv[] = {"C:\\DOORS\\DOOR.EXE"};
  return platform::host::RunProgram(ReadTheConference, 1, argv);
}

TEST_F(ConferenceTest, MissingFileSaysSoAndStopsWithError103) {
  // A caller on line: the message is for the local screen only.
  fake_port::Line& line = fake_port::Install();
  LocalMode = false;
  for (uint8_t conference : {0, 1, 5}) {
    platform::host::ScreenReset();
    EXPECT_EQ(RunRead(conference), 103) << int(conference);
    EXPECT_EQ(ScreenRowText(1), "error opening...");
    EXPECT_EQ(ScreenRowText(2).rfind("Runtime error 103", 0), 0u) << ScreenRowText(2);
  }
  EXPECT_EQ(line.sent, "");
  fake_port::Remove();
}

TEST_F(ConferenceTest, FileHeldByAnotherProgramCountsAsMissing) {
  ASSERT_TRUE(bbs.WriteConferences(fixtures::DefaultConferences()));
  std::string name = bbs.Path("CONFER.CFG");
  platform::FileHandle held;
  ASSERT_EQ(platform::DosOpen(name.c_str(), static_cast<uint16_t>(name.size()),
                              platform::kAccessReadWrite | platform::kShareDenyAll, &held),
            0);
  platform::host::TimeSliceCounts releasesBefore = platform::host::TimeSliceReleases();
  uint32_t ticksBefore = platform::TickCount();
  EXPECT_EQ(RunRead(2), 103);
  EXPECT_EQ(ScreenRowText(1), "error opening...");
  // The 21 attempts are one timer tick apart, the time slice given away
  // while each tick is waited for.
  EXPECT_GE(platform::TickCount() - ticksBefore, 20u);
  EXPECT_LE(platform::TickCount() - ticksBefore, 60u);
  EXPECT_GE(platform::host::TimeSliceReleases().int15 - releasesBefore.int15, 20u);
  EXPECT_GE(platform::host::TimeSliceReleases().int2F - releasesBefore.int2F, 20u);
}

// The kit only reads CONFER.CFG: a read-only file (a write-protected disk, a
// network share) is read like any other, and while it is open nobody may
// write it.
TEST_F(ConferenceTest, ReadOnlyFileIsRead) {
  ASSERT_TRUE(bbs.WriteConferences(fixtures::DefaultConferences()));
  ASSERT_EQ(chmod(bbs.Path("CONFER.CFG").c_str(), 0444), 0);
  EXPECT_EQ(RunRead(2), 0);
  EXPECT_EQ(Str(ConferenceRecord.ConferenceName()), "Programming");
  EXPECT_EQ(Str(MessageBasePath), "C:\\BBS\\CONF\\PROG\\MSGBASE\\");
}

// Another program that holds the file open for writing keeps the kit out:
// it opens the file denying writes to others.
TEST_F(ConferenceTest, FileOpenForWritingElsewhereIsNotRead) {
  ASSERT_TRUE(bbs.WriteConferences(fixtures::DefaultConferences()));
  std::string name = bbs.Path("CONFER.CFG");
  platform::FileHandle writer;
  ASSERT_EQ(platform::DosOpen(name.c_str(), static_cast<uint16_t>(name.size()),
                              platform::kAccessWrite | platform::kShareDenyNone, &writer),
            0);
  EXPECT_EQ(RunRead(2), 103);
  EXPECT_EQ(ScreenRowText(1), "error opening...");
}

TEST_F(ConferenceTest, RecordNotInTheFileStopsWithError100) {
  ASSERT_TRUE(bbs.WriteConferences(fixtures::DefaultConferences()));
  EXPECT_EQ(RunRead(4), 100);
  // It opened: the run time's own message is the first line, no "error opening...".
  EXPECT_EQ(ScreenRowText(1).rfind("Runtime error 100", 0), 0u) << ScreenRowText(1);
  EXPECT_EQ(RunRead(3), 0);
  // Positioning far past the end is no error of its own: the read finds nothing.
  EXPECT_EQ(RunRead(200), 100);

  ASSERT_TRUE(bbs.WriteFile("CONFER.CFG", {}));
  EXPECT_EQ(RunRead(0), 100);
  // A record cut short is a short read too.
  ASSERT_TRUE(bbs.WriteFile("CONFER.CFG", std::vector<uint8_t>(717, 0)));
  EXPECT_EQ(RunRead(1), 100);
}

}  // namespace
