// The node files: reading them into their images, the open attempts a timer
// tick apart against a file another process holds, names past 79
// characters, and the write-back in place at exit with its fatal failure. Each case runs inside the host run
// time, with an exit step of its own that writes the images back as the kit's exit procedure does.
#include "kit/session/node_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "kit/base/session_state.h"
#include "platform/dos_files.h"
#include "platform/host/host_files.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_screen.h"
#include "platform/runtime.h"
#include "platform/tick.h"
#include "support/file_size_limit.h"
#include "support/fixtures.h"
#include "support/kit_run.h"
#include "support/session_reset.h"

namespace {

const size_t kRecordSize = 1704;
const size_t kConfigSize = 15211;

// What the running program does between the read and its end.
void (*afterRead)() = nullptr;
bool writeBackFinished = false;

void WriteBackStep() {
  WriteBackNodeFiles();
  writeBackFinished = true;
}

void ReadThenEnd() {
  platform::SetExitStep(WriteBackStep);
  ReadNodeRecord();
  ReadNodeConfig();
  if (afterRead != nullptr) afterRead();
}

// Changes one byte in each image, so a test sees whether an image reached its file.
void MarkBothImages() {
  NodeRecord.Bytes[kRecordSize - 1] ^= 0xFF;
  NodeConfig.Bytes[0] ^= 0xFF;
}

std::vector<uint8_t> RandomBytes(size_t count, unsigned seed) {
  std::mt19937 generator(seed);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(generator());
  return bytes;
}

std::vector<uint8_t> ImageBytes(const uint8_t* image, size_t size) {
  return std::vector<uint8_t>(image, image + size);
}

std::string Text(TextView view) { return std::string(view.chars, view.length); }

class NodeFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_reset::ResetSessionState();
    platform::host::ScreenReset();
    // Waits between open attempts move the virtual clock, never real time.
    platform::host::SetFixedClock(1997, 1, 5, 12, 0, 0, 0);
    afterRead = nullptr;
    writeBackFinished = false;
    std::filesystem::create_directory(bbs.Path("BBS"));
    setenv("GANTRY_DRIVE_C", bbs.dir.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("GANTRY_DRIVE_C");
    platform::host::UseRealClock();
  }

  // Runs the read and the write-back for node 0 in C:\BBS.
  int Run() {
    session_reset::ResetSessionState();
    writeBackFinished = false;
    HomeDir.Assign("C:\\BBS\\");
    return RunKit(ReadThenEnd, {});
  }

  std::string RecordName() const { return "BBS/PCEDOOR.DA0"; }
  std::string ConfigName() const { return "BBS/EXPRESS.CF0"; }
  std::vector<uint8_t> RecordFile() const { return bbs.ReadFile(RecordName()); }
  std::vector<uint8_t> ConfigFile() const { return bbs.ReadFile(ConfigName()); }

  fixtures::TempBbs bbs;
};

TEST_F(NodeFilesTest, NodeRecordGivesTheSessionValues) {
  records::RecordBytes caller = fixtures::DefaultRemoteNodeRecord(0);
  records::SetField(caller, records::kNodeRecordFields, "AnsiEnabled", 0x80);
  records::SetField(caller, records::kNodeRecordFields, "TimeLeft", -5);
  ASSERT_TRUE(bbs.WriteFile(RecordName(), caller.bytes));
  platform::host::SetFixedClock(1997, 1, 5, 21, 14, 5, 37);

  HomeDir.Assign("C:\\BBS\\");
  TimeLimitOn = false;
  EXPECT_EQ(RunKit(ReadThenEnd, {}), 0);
  EXPECT_TRUE(NodeRecordRead);
  EXPECT_FALSE(NodeConfigRead);
  EXPECT_EQ(ImageBytes(NodeRecord.Bytes, kRecordSize), caller.bytes);
  EXPECT_TRUE(AnsiOn);
  EXPECT_FALSE(LocalMode);
  EXPECT_EQ(MinutesLeft, -5);
  EXPECT_TRUE(TimeLimitOn);
  EXPECT_EQ(SessionStart.hour, 21);
  EXPECT_EQ(SessionStart.minute, 14);
  EXPECT_EQ(SessionStart.second, 5);
  EXPECT_EQ(SessionStart.hundredths, 37);

  // The flags follow the record both ways.
  records::SetField(caller, records::kNodeRecordFields, "AnsiEnabled", 0);
  records::SetField(caller, records::kNodeRecordFields, "LocalSession", 1);
  ASSERT_TRUE(bbs.WriteFile(RecordName(), caller.bytes));
  session_reset::ResetSessionState();
  HomeDir.Assign("C:\\BBS\\");
  AnsiOn = true;
  LocalMode = false;
  EXPECT_EQ(RunKit(ReadThenEnd, {}), 0);
  EXPECT_FALSE(AnsiOn);
  EXPECT_TRUE(LocalMode);
}

TEST_F(NodeFilesTest, NodeConfigSetsOnlyItsReadFlag) {
  ASSERT_TRUE(bbs.WriteFile(ConfigName(), fixtures::DefaultNodeConfig().bytes));
  session_reset::ResetSessionState();
  HomeDir.Assign("C:\\BBS\\");
  AnsiOn = true;
  LocalMode = false;
  TimeLimitOn = false;
  MinutesLeft = 12;
  EXPECT_EQ(RunKit(ReadThenEnd, {}), 0);
  EXPECT_TRUE(NodeConfigRead);
  EXPECT_FALSE(NodeRecordRead);
  EXPECT_EQ(ImageBytes(NodeConfig.Bytes, kConfigSize), fixtures::DefaultNodeConfig().bytes);
  EXPECT_TRUE(AnsiOn);
  EXPECT_FALSE(LocalMode);
  EXPECT_FALSE(TimeLimitOn);
  EXPECT_EQ(MinutesLeft, 12);
}

TEST_F(NodeFilesTest, EveryByteComesBackUnchanged) {
  std::vector<uint8_t> record = RandomBytes(kRecordSize, 1);
  std::vector<uint8_t> config = RandomBytes(kConfigSize, 2);
  ASSERT_TRUE(bbs.WriteFile(RecordName(), record));
  ASSERT_TRUE(bbs.WriteFile(ConfigName(), config));
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(writeBackFinished);
  EXPECT_EQ(ImageBytes(NodeRecord.Bytes, kRecordSize), record);
  EXPECT_EQ(ImageBytes(NodeConfig.Bytes, kConfigSize), config);
  EXPECT_EQ(RecordFile(), record);
  EXPECT_EQ(ConfigFile(), config);
}

TEST_F(NodeFilesTest, RecordIsRewrittenToOneRecordAndConfigOverwrittenInPlace) {
  std::vector<uint8_t> record = RandomBytes(2000, 3);
  std::vector<uint8_t> config = RandomBytes(16000, 4);
  ASSERT_TRUE(bbs.WriteFile(RecordName(), record));
  ASSERT_TRUE(bbs.WriteFile(ConfigName(), config));
  afterRead = MarkBothImages;
  EXPECT_EQ(Run(), 0);

  std::vector<uint8_t> expectedRecord(record.begin(), record.begin() + kRecordSize);
  expectedRecord[kRecordSize - 1] ^= 0xFF;
  EXPECT_EQ(RecordFile(), expectedRecord);

  std::vector<uint8_t> expectedConfig = config;
  expectedConfig[0] ^= 0xFF;
  EXPECT_EQ(ConfigFile(), expectedConfig);  // the bytes past the record are kept
}

TEST_F(NodeFilesTest, ShortFilesAreReadIntoTheStartOfAnOtherwiseZeroImage) {
  std::vector<uint8_t> record = RandomBytes(100, 5);
  ASSERT_TRUE(bbs.WriteFile(RecordName(), record));
  ASSERT_TRUE(bbs.WriteFile(ConfigName(), {}));
  session_reset::ResetSessionState();
  HomeDir.Assign("C:\\BBS\\");
  for (uint8_t& b : NodeRecord.Bytes) b = 0xAA;
  for (uint8_t& b : NodeConfig.Bytes) b = 0xAA;
  EXPECT_EQ(RunKit(ReadThenEnd, {}), 0);

  EXPECT_TRUE(NodeRecordRead);
  EXPECT_TRUE(NodeConfigRead);
  std::vector<uint8_t> expectedRecord = record;
  expectedRecord.resize(kRecordSize, 0);
  EXPECT_EQ(ImageBytes(NodeRecord.Bytes, kRecordSize), expectedRecord);
  EXPECT_EQ(ImageBytes(NodeConfig.Bytes, kConfigSize), std::vector<uint8_t>(kConfigSize, 0));
  // The write-back then makes both files full records.
  EXPECT_EQ(RecordFile(), expectedRecord);
  EXPECT_EQ(ConfigFile(), std::vector<uint8_t>(kConfigSize, 0));
}

TEST_F(NodeFilesTest, DamagedLengthBytesAreCutOnUseAndWrittenBackAsTheyWere) {
  records::RecordBytes caller = fixtures::DefaultNodeRecord(0);
  records::SetRaw(caller, 0x000, {200});  // UserName, capacity 30
  records::SetRaw(caller, 0x05E, {255});  // LastCallTime, capacity 8
  records::RecordBytes config = fixtures::DefaultNodeConfig();
  records::SetRaw(config, 0x01F5, {31});    // BoardName, capacity 30
  records::SetRaw(config, 0x0780, {0xFF});  // ColourString1, capacity 10
  ASSERT_TRUE(bbs.WriteFile(RecordName(), caller.bytes));
  ASSERT_TRUE(bbs.WriteFile(ConfigName(), config.bytes));
  EXPECT_EQ(Run(), 0);

  EXPECT_EQ(NodeRecord.UserName().length, 30);
  EXPECT_EQ(NodeRecord.UserName().chars, reinterpret_cast<const char*>(NodeRecord.Bytes + 1));
  EXPECT_EQ(Text(NodeRecord.UserName()).substr(0, 13), fixtures::defaults::kUserName);
  EXPECT_EQ(NodeRecord.LastCallTime().length, 8);
  EXPECT_EQ(NodeConfig.BoardName().length, 30);
  EXPECT_EQ(NodeConfig.ColourString(1).length, 10);
  EXPECT_EQ(RecordFile(), caller.bytes);
  EXPECT_EQ(ConfigFile(), config.bytes);
}

TEST_F(NodeFilesTest, EachFileIsWrittenBackWhenOnlyTheOtherIsMissing) {
  afterRead = MarkBothImages;
  std::vector<uint8_t> record = RandomBytes(kRecordSize, 6);
  std::vector<uint8_t> config = RandomBytes(kConfigSize, 7);

  ASSERT_TRUE(bbs.WriteFile(RecordName(), record));
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(NodeRecordRead);
  EXPECT_FALSE(NodeConfigRead);
  EXPECT_EQ(RecordFile()[kRecordSize - 1], record[kRecordSize - 1] ^ 0xFF);
  EXPECT_FALSE(bbs.Exists(ConfigName()));

  bbs.Remove(RecordName());
  ASSERT_TRUE(bbs.WriteFile(ConfigName(), config));
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(NodeRecordRead);
  EXPECT_TRUE(NodeConfigRead);
  EXPECT_EQ(ConfigFile()[0], config[0] ^ 0xFF);
  EXPECT_FALSE(bbs.Exists(RecordName()));
}

// The write-back goes to the names bound at the read, whatever the session
// state says by then.
void MoveSessionElsewhere() {
  MarkBothImages();
  HomeDir.Assign("C:\\OTHER\\");
  Node = 5;
}

TEST_F(NodeFilesTest, WriteBackUsesTheNamesBoundAtTheRead) {
  std::filesystem::create_directory(bbs.Path("OTHER"));
  std::vector<uint8_t> record = RandomBytes(kRecordSize, 8);
  std::vector<uint8_t> config = RandomBytes(kConfigSize, 9);
  ASSERT_TRUE(bbs.WriteFile(RecordName(), record));
  ASSERT_TRUE(bbs.WriteFile(ConfigName(), config));
  afterRead = MoveSessionElsewhere;
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(RecordFile()[kRecordSize - 1], record[kRecordSize - 1] ^ 0xFF);
  EXPECT_EQ(ConfigFile()[0], config[0] ^ 0xFF);
  EXPECT_TRUE(std::filesystem::is_empty(bbs.Path("OTHER")));
  EXPECT_FALSE(bbs.Exists("BBS/PCEDOOR.DA5"));
}

// A name longer than DOS's 79 characters would be cut, and the cut name is
// another file: the node digit goes first ("PCEDOOR.DA" with a directory of
// 65), then more. Such a name is never opened, even where the cut name
// exists, and the home directory is reported as too long.
TEST_F(NodeFilesTest, NamesPastSeventyNineCharactersAreNeverOpened) {
  struct Case {
    size_t directoryLength;
    bool fits;
  };
  // "C:\" + directory + "\" + "PCEDOOR.DA0": 79 characters with a directory of 64.
  const std::vector<Case> cases = {{64, true}, {65, false}, {66, false}, {70, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directoryLength);
    std::string directory(c.directoryLength, 'L');
    std::filesystem::create_directory(bbs.Path(directory));
    records::RecordBytes caller = fixtures::DefaultNodeRecord(0);
    ASSERT_TRUE(bbs.WriteFile(directory + "/PCEDOOR.DA0", caller.bytes));
    ASSERT_TRUE(bbs.WriteFile(directory + "/EXPRESS.CF0", fixtures::DefaultNodeConfig().bytes));
    // What a cut name would find: files of the cut names, the bytes of
    // another caller.
    std::string home = "C:\\" + directory + "\\";
    std::string cutRecord = (home + "PCEDOOR.DA0").substr(0, 79);
    std::string cutConfig = (home + "EXPRESS.CF0").substr(0, 79);
    std::vector<uint8_t> other = RandomBytes(kRecordSize, 20);
    if (!c.fits) {
      ASSERT_TRUE(bbs.WriteFile(cutRecord.substr(3).replace(c.directoryLength, 1, "/"), other));
      ASSERT_TRUE(bbs.WriteFile(cutConfig.substr(3).replace(c.directoryLength, 1, "/"), other));
    }
    session_reset::ResetSessionState();
    HomeDir.Assign(home.c_str());
    unsigned long opensBefore = platform::host::DosOpenCalls();
    EXPECT_EQ(RunKit(ReadThenEnd, {}), 0);
    EXPECT_EQ(NodeRecordRead, c.fits);
    EXPECT_EQ(NodeConfigRead, c.fits);
    EXPECT_EQ(HomeDirTooLong, !c.fits);
    // Two reads and two write-backs, or nothing at all.
    EXPECT_EQ(platform::host::DosOpenCalls() - opensBefore, c.fits ? 4u : 0u);
    if (!c.fits) {
      EXPECT_EQ(bbs.ReadFile(cutRecord.substr(3).replace(c.directoryLength, 1, "/")), other);
    }
  }
}

// Another process holds PCEDOOR.DA0 open with `mode` until the test lets it go.
struct Holder {
  pid_t pid = -1;
  int release = -1;

  bool Start(const std::string& dosName, uint8_t mode) {
    int ready[2], go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) return false;
    pid = fork();
    if (pid == 0) {
      close(ready[0]);
      close(go[1]);
      platform::FileHandle handle = 0;
      uint8_t result =
          static_cast<uint8_t>(platform::DosOpen(dosName.c_str(), dosName.size(), mode, &handle));
      if (write(ready[1], &result, 1) != 1) _exit(1);
      char done;
      ssize_t ignored = read(go[0], &done, 1);
      (void)ignored;
      _exit(0);
    }
    close(ready[1]);
    close(go[0]);
    release = go[1];
    uint8_t result = 0xFF;
    bool started = read(ready[0], &result, 1) == 1 && result == 0;
    close(ready[0]);
    return started;
  }
  void Stop() {
    if (release >= 0) close(release);
    if (pid > 0) waitpid(pid, nullptr, 0);
    pid = -1;
    release = -1;
  }
  ~Holder() { Stop(); }
};

TEST_F(NodeFilesTest, FileHeldByAnotherProcessAgainstWritingCountsAsMissing) {
  struct Case {
    const char* what;
    uint8_t mode;
    bool read;
  };
  const std::vector<Case> cases = {
      {"deny all", platform::kAccessReadWrite | platform::kShareDenyAll, false},
      {"deny write", platform::kAccessRead | platform::kShareDenyWrite, false},
      {"writing, deny none", platform::kAccessReadWrite | platform::kShareDenyNone, false},
      {"reading, deny none", platform::kAccessRead | platform::kShareDenyNone, true},
  };
  // Longer than a record, so a write-back would show in the file's size.
  std::vector<uint8_t> record = RandomBytes(2000, 10);
  std::vector<uint8_t> config = RandomBytes(kConfigSize, 11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(bbs.WriteFile(RecordName(), record));
    ASSERT_TRUE(bbs.WriteFile(ConfigName(), config));
    Holder holder;
    ASSERT_TRUE(holder.Start(bbs.Path(RecordName()), c.mode));
    platform::host::SetFixedClock(1997, 1, 5, 12, 0, 0, 0);
    unsigned long opensBefore = platform::host::DosOpenCalls();
    platform::host::TimeSliceCounts releasesBefore = platform::host::TimeSliceReleases();
    uint32_t ticksBefore = platform::TickCount();
    EXPECT_EQ(Run(), 0);
    unsigned long opens = platform::host::DosOpenCalls() - opensBefore;
    uint32_t ticks = platform::TickCount() - ticksBefore;
    uint32_t releases = platform::host::TimeSliceReleases().int15 - releasesBefore.int15;
    holder.Stop();

    // A held record file costs 21 attempts and is not written back;
    // EXPRESS.CF is opened once to read and once to write back.
    EXPECT_EQ(opens, c.read ? 4u : 23u);
    // The attempts are a timer tick apart (20 waits between 21 attempts),
    // the time slice given away while the tick is waited for. A wait ends
    // at the first tick the program sees; the releases may each run to the
    // machine's next event, so a wait takes one tick, at most three.
    if (c.read) {
      EXPECT_EQ(ticks, 0u);
    } else {
      EXPECT_GE(ticks, 20u);
      EXPECT_LE(ticks, 60u);
      EXPECT_GE(releases, 20u);
    }
    EXPECT_EQ(NodeRecordRead, c.read);
    EXPECT_TRUE(NodeConfigRead);
    EXPECT_EQ(RecordFile().size(), c.read ? kRecordSize : record.size());
    if (!c.read) EXPECT_EQ(RecordFile(), record);
  }
}

// Ways to make the write-back of one file fail after a good read.
void RecordFileReadOnly() {
  MarkBothImages();
  chmod(getenv("NODE_FILES_TEST_RECORD"), 0444);
}
void ConfigFileReplacedByDirectory() {
  MarkBothImages();
  std::string path = getenv("NODE_FILES_TEST_CONFIG");
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
}
void RecordFileGone() {
  MarkBothImages();
  std::filesystem::remove(getenv("NODE_FILES_TEST_RECORD"));
}
void RecordFileOnFullDevice() {
  MarkBothImages();
  std::string path = getenv("NODE_FILES_TEST_RECORD");
  std::filesystem::remove(path);
  std::filesystem::create_symlink("/dev/full", path);
}

void ConfigFileOnFullDevice() {
  MarkBothImages();
  std::string path = getenv("NODE_FILES_TEST_CONFIG");
  std::filesystem::remove(path);
  std::filesystem::create_symlink("/dev/full", path);
}

TEST_F(NodeFilesTest, FailedWriteBackEndsWithTheIoErrorsNumber) {
  struct Case {
    const char* what;
    void (*breakFile)();
    int code;
    bool recordWritten;   // the record is written back before the config fails
    unsigned long opens;  // DOS opens and creates of the whole run
  };
  const std::vector<Case> cases = {
      // The create fails 21 times; the write that follows finds the file not open.
      // Two reads, then 21 creates of the record; nothing more.
      {"record read-only", RecordFileReadOnly, 103, false, 2 + 21},
      {"config now a directory", ConfigFileReplacedByDirectory, 103, true, 2 + 1 + 21},
      // The file opens, but the write cannot put its bytes anywhere.
      {"record on a full device", RecordFileOnFullDevice, 101, false, 2 + 1},
      {"config on a full device", ConfigFileOnFullDevice, 101, true, 2 + 1 + 1},
  };
  setenv("NODE_FILES_TEST_RECORD", bbs.Path(RecordName()).c_str(), 1);
  setenv("NODE_FILES_TEST_CONFIG", bbs.Path(ConfigName()).c_str(), 1);
  std::vector<uint8_t> record = RandomBytes(kRecordSize, 12);
  std::vector<uint8_t> config = RandomBytes(kConfigSize, 13);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(bbs.Path("BBS"));
    std::filesystem::create_directory(bbs.Path("BBS"));
    ASSERT_TRUE(bbs.WriteFile(RecordName(), record));
    ASSERT_TRUE(bbs.WriteFile(ConfigName(), config));
    afterRead = c.breakFile;
    unsigned long opensBefore = platform::host::DosOpenCalls();
    EXPECT_EQ(Run(), c.code);
    EXPECT_EQ(platform::host::DosOpenCalls() - opensBefore, c.opens);
    EXPECT_FALSE(writeBackFinished);
    if (c.recordWritten) {
      EXPECT_EQ(RecordFile()[kRecordSize - 1], record[kRecordSize - 1] ^ 0xFF);
    } else {
      // The config comes after the record and is never reached.
      EXPECT_EQ(ConfigFile(), config);
    }
  }
  unsetenv("NODE_FILES_TEST_RECORD");
  unsetenv("NODE_FILES_TEST_CONFIG");
}

// A record file gone by the exit is made anew, one record long, as before:
// the open finds no file, and the create follows in the same attempt.
TEST_F(NodeFilesTest, RecordFileGoneByTheExitIsCreatedAgain) {
  setenv("NODE_FILES_TEST_RECORD", bbs.Path(RecordName()).c_str(), 1);
  std::vector<uint8_t> record = RandomBytes(kRecordSize, 14);
  ASSERT_TRUE(bbs.WriteFile(RecordName(), record));
  ASSERT_TRUE(bbs.WriteFile(ConfigName(), RandomBytes(kConfigSize, 15)));
  afterRead = RecordFileGone;
  unsigned long opensBefore = platform::host::DosOpenCalls();
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(writeBackFinished);
  // Two reads; the record's open and create; the config's open.
  EXPECT_EQ(platform::host::DosOpenCalls() - opensBefore, 2u + 2u + 1u);
  std::vector<uint8_t> expected = record;
  expected[kRecordSize - 1] ^= 0xFF;
  EXPECT_EQ(RecordFile(), expected);
  unsetenv("NODE_FILES_TEST_RECORD");
}

// A write-back that the file system cuts short (a file-size limit, a full
// disk) ends the program with 101, and the node record keeps at least its
// old length: the file is overwritten in place and cut to one record only
// after the whole record was written. The BBS never finds it empty or short.
TEST_F(NodeFilesTest, WriteBackCutShortNeverLeavesTheRecordShorterThanItWas) {
  struct Case {
    size_t oldSize;  // the record file before the run
    rlim_t limit;    // the largest file the run may write, in bytes
  };
  const std::vector<Case> cases = {{kRecordSize, 1000}, {2000, 1000}, {kRecordSize, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.oldSize) + " bytes, limit " + std::to_string(c.limit));
    std::vector<uint8_t> record = RandomBytes(c.oldSize, 16);
    std::vector<uint8_t> config = RandomBytes(kConfigSize, 17);
    ASSERT_TRUE(bbs.WriteFile(RecordName(), record));
    ASSERT_TRUE(bbs.WriteFile(ConfigName(), config));
    afterRead = MarkBothImages;

    int code = WithFileSizeLimit(c.limit, [&] { return Run(); });

    EXPECT_EQ(code, 101);
    EXPECT_FALSE(writeBackFinished);
    std::vector<uint8_t> after = RecordFile();
    ASSERT_EQ(after.size(), c.oldSize);
    // What was written is the image; the rest is the old file, untouched.
    std::vector<uint8_t> expected = record;
    std::vector<uint8_t> image = record;
    image.resize(kRecordSize);
    image[kRecordSize - 1] ^= 0xFF;
    for (size_t i = 0; i < c.limit && i < kRecordSize; ++i) expected[i] = image[i];
    EXPECT_EQ(after, expected);
    EXPECT_EQ(ConfigFile(), config);  // never reached
  }
}

// A holder that lets the file go within the 21 attempts costs only the
// attempts it took, for the read and for the write-back alike; one that
// holds it through all 21 keeps it from being read, or written back. The
// holder here is another handle of this process, which conflicts just as
// another program's does, and it lets go while the program gives its time
// slice away between attempts, once the program has made `heldFor`
// attempts at the file.
struct ShortHold {
  platform::FileHandle handle = 0;
  bool held = false;
  unsigned long releaseAtOpens = 0;  // DosOpenCalls at which the holder lets go
};
ShortHold shortHold;

void HoldRecordFile(unsigned long heldFor) {
  std::string name = getenv("NODE_FILES_TEST_RECORD");
  shortHold.held =
      platform::DosOpen(name.c_str(), static_cast<uint16_t>(name.size()),
                        platform::kAccessReadWrite | platform::kShareDenyAll, &shortHold.handle) == 0;
  shortHold.releaseAtOpens = platform::host::DosOpenCalls() + heldFor;
}
void LetGoOnTime(void*, platform::Registers&) {
  if (shortHold.held && platform::host::DosOpenCalls() >= shortHold.releaseAtOpens) {
    platform::DosClose(shortHold.handle);
    shortHold.held = false;
  }
}
unsigned long holdFor = 0;
void HoldRecordForTheWriteBack() {
  MarkBothImages();
  HoldRecordFile(holdFor);
}

TEST_F(NodeFilesTest, LockHeldShorterOrLongerThanTheRetryWindow) {
  struct Case {
    bool duringWriteBack;   // else during the read
    unsigned long heldFor;  // attempts the holder refuses
    bool succeeds;
  };
  const std::vector<Case> cases = {{false, 1, true}, {false, 20, true}, {false, 21, false},
                                   {true, 1, true},  {true, 20, true},  {true, 21, false}};
  setenv("NODE_FILES_TEST_RECORD", bbs.Path(RecordName()).c_str(), 1);
  std::vector<uint8_t> record = RandomBytes(2000, 18);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.duringWriteBack ? "write-back" : "read") + ", held for " +
                 std::to_string(c.heldFor) + " attempts");
    ASSERT_TRUE(bbs.WriteFile(RecordName(), record));
    ASSERT_TRUE(bbs.WriteFile(ConfigName(), RandomBytes(kConfigSize, 19)));
    shortHold = ShortHold{};
    platform::host::ResetMachine();
    platform::host::SetInterruptHandler(0x15, LetGoOnTime, nullptr);
    holdFor = c.heldFor;
    if (!c.duringWriteBack) HoldRecordFile(c.heldFor);
    afterRead = c.duringWriteBack ? HoldRecordForTheWriteBack : nullptr;
    unsigned long opensBefore = platform::host::DosOpenCalls();
    int code = Run();
    unsigned long opens = platform::host::DosOpenCalls() - opensBefore;
    if (shortHold.held) platform::DosClose(shortHold.handle);
    platform::host::ResetMachine();

    std::vector<uint8_t> after = RecordFile();
    if (!c.duringWriteBack) {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(NodeRecordRead, c.succeeds);
      // The record's attempts, the config's read and write-back, and the
      // record's write-back when it was read.
      EXPECT_EQ(opens, (c.succeeds ? c.heldFor + 1 : 21) + 2 + (c.succeeds ? 1 : 0));
      if (c.succeeds) {
        EXPECT_EQ(after.size(), kRecordSize);  // read, and written back
      } else {
        EXPECT_EQ(after, record);  // never read, never written
      }
    } else {
      EXPECT_TRUE(NodeRecordRead);
      // A write-back that found the file held to the end fails with the
      // write on the file it could not open (103), before the config's.
      EXPECT_EQ(code, c.succeeds ? 0 : 103);
      EXPECT_EQ(writeBackFinished, c.succeeds);
      // Both reads, the holder's open, the record's attempts, the config's write-back.
      EXPECT_EQ(opens, 2 + 1 + (c.succeeds ? c.heldFor + 1 + 1 : 21));
      if (c.succeeds) {
        std::vector<uint8_t> expected(record.begin(), record.begin() + kRecordSize);
        expected[kRecordSize - 1] ^= 0xFF;
        EXPECT_EQ(after, expected);
      } else {
        EXPECT_EQ(after, record);
      }
    }
  }
  unsetenv("NODE_FILES_TEST_RECORD");
}

}  // namespace
