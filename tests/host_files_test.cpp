// The DOS file services on the host and the run time's record files on them:
// name mapping, error numbers, sharing modes within a process and between
// processes, and the I/O results of the record layer.
#include "platform/host/host_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/dos_files.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;

// The least demanding open: it reads and denies nothing, so tests that are not about sharing use
// it, even several times on one file.
constexpr uint8_t kReadDenyNone = kAccessRead | kShareDenyNone;

// Gives each test a drive C: of its own, a fresh temporary directory named by GANTRY_DRIVE_C.
// Tests prepare and inspect files by host path through Put and Get and act on them by DOS name, so
// the two views check each other.
class HostFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeTempDir("files");
    ASSERT_FALSE(root.empty());
    setenv("GANTRY_DRIVE_C", root.c_str(), 1);
    // The name tests expect Q: to be unmapped, so a setting inherited from the environment must
    // go.
    unsetenv("GANTRY_DRIVE_Q");
  }
  void TearDown() override {
    // Open handles, the file mode and the I/O result belong to the process, not the fixture. Some
    // tests end with files still open, and the next one counts on handles starting at 5 and on an
    // open count of 0.
    host::CloseAllHostFiles();
    // Back to 2, the value ResetUsesTheFileModeAndReportsDosErrors expects to find before it sets
    // a mode.
    SetFileMode(kAccessReadWrite);
    // Reading the result clears it, so an error left by this test does not show up in the next.
    IoResult();
    unsetenv("GANTRY_DRIVE_C");
    // With an error code passed in, a failed clean-up is dropped instead of thrown out of
    // TearDown.
    std::error_code ignored;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root, ignored);
  }

  // The path is used exactly as written, case included, with no DOS name matching.
  std::string Host(const std::string& relative) const { return root + "/" + relative; }

  // Makes missing parent directories first. The temporary stream is closed at the end of its
  // statement, so the contents are in the file before the test's next call.
  void Put(const std::string& relative, const std::string& contents) {
    fs::create_directories(fs::path(Host(relative)).parent_path());
    std::ofstream(Host(relative), std::ios::binary) << contents;
  }
  // Reads past the DOS layer, so it takes no handle and meets no sharing mode; tests can look at a
  // file while DOS handles are open on it. A file that cannot be opened reads as an empty string.
  std::string Get(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  // The DOS calls take a name as pointer and 16-bit length and return the error number, 0 for
  // success; this wrapper and those below pass that number on.
  static uint16_t Open(const std::string& name, uint8_t mode, FileHandle* handle) {
    return DosOpen(name.data(), static_cast<uint16_t>(name.size()), mode, handle);
  }
  static uint16_t Create(const std::string& name, FileHandle* handle) {
    return DosCreate(name.data(), static_cast<uint16_t>(name.size()), handle);
  }
  static uint16_t Erase(const std::string& name) {
    return DosErase(name.data(), static_cast<uint16_t>(name.size()));
  }
  static uint16_t Attributes(const std::string& name, uint8_t* attributes) {
    return DosGetAttributes(name.data(), static_cast<uint16_t>(name.size()), attributes);
  }
  // One read of at most 256 bytes from the current position, which is enough for the short
  // contents used here. It moves the position to the end of what it read.
  static std::string ReadAll(FileHandle handle) {
    char buffer[256];
    uint16_t done = 0;
    EXPECT_EQ(DosRead(handle, buffer, sizeof buffer, &done), 0);
    return std::string(buffer, done);
  }
  static uint16_t Write(FileHandle handle, const std::string& bytes) {
    uint16_t done = 0;
    uint16_t result = DosWrite(handle, bytes.data(), static_cast<uint16_t>(bytes.size()), &done);
    // Either every byte was written or, on an error, none is reported; a partial count fails the
    // test.
    EXPECT_EQ(done, result == 0 ? bytes.size() : 0u);
    return result;
  }

  std::string root;
};

// --- names ----------------------------------------------------------------------

TEST_F(HostFiles, DosNamesMapThroughDrivesAndMatchWithoutCase) {
  // The case on disk is mixed on purpose, so most names below can be found only by a match that
  // ignores case, directory by directory.
  Put("BBS/pcedoor.da1", "node 1");
  Put("Mixed/Sub/File.Txt", "deep");
  struct Case {
    const char* dosName;
    const char* hostPath;  // relative to the drive's directory
  } cases[] = {
      {"C:\\BBS\\PCEDOOR.DA1", "BBS/pcedoor.da1"},
      {"c:/bbs/PcEdOoR.dA1", "BBS/pcedoor.da1"},
      {"C:BBS\\pcedoor.da1", "BBS/pcedoor.da1"},
      {"C:\\\\BBS//pcedoor.da1", "BBS/pcedoor.da1"},
      {"C:\\MIXED\\SUB\\FILE.TXT", "Mixed/Sub/File.Txt"},
      {"C:\\mixed/sub\\file.txt", "Mixed/Sub/File.Txt"},
      // A file that matches nothing keeps the name as given; its directory is still found.
      {"C:\\bbs\\New.Dat", "BBS/New.Dat"},
  };
  for (const Case& c : cases) {
    std::string path;
    ASSERT_EQ(host::ResolveDosName(c.dosName, &path), 0) << c.dosName;
    // The weak form of canonical accepts a last part that does not exist, which BBS/New.Dat needs,
    // and it evens out doubled slashes on both sides.
    EXPECT_EQ(fs::weakly_canonical(path), fs::weakly_canonical(Host(c.hostPath))) << c.dosName;
  }
  FileHandle handle;
  ASSERT_EQ(Open("c:\\bbs\\PCEDOOR.DA1", kReadDenyNone, &handle), 0);
  EXPECT_EQ(ReadAll(handle), "node 1");
}

TEST_F(HostFiles, ExactNameWinsOverOneThatDiffersInCase) {
  // These are two separate files only where the host's file system tells case apart.
  Put("a.txt", "lower");
  Put("A.TXT", "upper");
  struct Case {
    const char* dosName;
    const char* contents;
  } cases[] = {
      {"C:\\a.txt", "lower"},
      {"C:\\A.TXT", "upper"},
      // No exact match: the first in byte order ("A.TXT" < "a.txt").
      {"C:\\A.txt", "upper"},
  };
  for (const Case& c : cases) {
    FileHandle handle;
    ASSERT_EQ(Open(c.dosName, kReadDenyNone, &handle), 0) << c.dosName;
    EXPECT_EQ(ReadAll(handle), c.contents) << c.dosName;
    DosClose(handle);
  }
}

TEST_F(HostFiles, NamesWithoutDriveAreAbsoluteOrRelativeToTheCurrentDirectory) {
  Put("Door/Data.Bin", "here");
  // The absolute host path written the DOS way: backslashes, and capitals
  // where the host has mixed case.
  std::string absolute = root;
  for (char& c : absolute) {
    if (c == '/') c = '\\';
  }
  absolute += "\\DOOR\\DATA.BIN";
  FileHandle handle;
  ASSERT_EQ(Open(absolute, kReadDenyNone, &handle), 0) << absolute;
  EXPECT_EQ(ReadAll(handle), "here");
  DosClose(handle);

  // The current directory belongs to the whole process, so it is saved here and put back before
  // the results are checked.
  char saved[PATH_MAX];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(Host("Door").c_str()), 0);
  // The result is stored and asserted after the return to the saved directory. An ASSERT here
  // would leave the test early, with the process inside a directory that TearDown removes.
  uint16_t relative = Open("DATA.BIN", kReadDenyNone, &handle);
  std::string contents = relative == 0 ? ReadAll(handle) : "";
  ASSERT_EQ(chdir(saved), 0);
  ASSERT_EQ(relative, 0);
  EXPECT_EQ(contents, "here");
}

TEST_F(HostFiles, NamesThatCannotBeResolvedGiveFileOrPathNotFound) {
  // Error 2 means that the last name is missing or the name is empty; 3 means that the way to it
  // fails: a missing directory, a file in a directory's place, an unmapped drive or nothing after
  // the last backslash.
  Put("BBS/pcedoor.da1", "x");
  struct Case {
    const char* dosName;
    uint16_t error;
  } cases[] = {
      {"C:\\BBS\\MISSING.DAT", 2},
      {"", 2},
      {"C:\\NOPE\\PCEDOOR.DA1", 3},
      {"C:\\BBS\\PCEDOOR.DA1\\X", 3},  // a file used as a directory
      {"C:\\BBS\\", 3},                // no file name at all
      {"Q:\\PCEDOOR.DA1", 3},          // a drive no setting maps
  };
  for (const Case& c : cases) {
    FileHandle handle;
    EXPECT_EQ(Open(c.dosName, kReadDenyNone, &handle), c.error) << c.dosName;
    // Asking for attributes must fail with the same number as opening, since both have the same
    // name to resolve.
    uint8_t attributes;
    EXPECT_EQ(Attributes(c.dosName, &attributes), c.error) << c.dosName;
  }
}

// --- attributes, create, open, erase ------------------------------------------------

TEST_F(HostFiles, AttributesTellDirectoriesFromFiles) {
  Put("Dir/Plain.Txt", "p");
  Put("Dir/Locked.Txt", "l");
  // Without write permission bits the file counts as read-only to the DOS layer.
  chmod(Host("Dir/Locked.Txt").c_str(), 0444);
  struct Case {
    const char* dosName;
    uint8_t attributes;
  } cases[] = {
      {"C:\\DIR", kAttrDirectory},
      {"C:\\DIR\\PLAIN.TXT", kAttrArchive},
      {"C:\\DIR\\LOCKED.TXT", kAttrArchive | kAttrReadOnly},
  };
  for (const Case& c : cases) {
    // Starts at a value no row expects, so a call that returns 0 without storing the attributes is
    // caught.
    uint8_t attributes = 0xFF;
    ASSERT_EQ(Attributes(c.dosName, &attributes), 0) << c.dosName;
    EXPECT_EQ(attributes, c.attributes) << c.dosName;
  }
}

TEST_F(HostFiles, CreateMakesTheNameAsGivenOrEmptiesTheFileItMatches) {
  Put("Old.Dat", "previous contents");
  FileHandle handle;
  ASSERT_EQ(Create("C:\\NewFile.TXT", &handle), 0);
  EXPECT_EQ(Write(handle, "fresh"), 0);
  DosClose(handle);
  EXPECT_EQ(Get("NewFile.TXT"), "fresh");

  // Nothing is written before the close, so the emptying must come from the create itself.
  ASSERT_EQ(Create("C:\\OLD.DAT", &handle), 0);
  DosClose(handle);
  EXPECT_EQ(Get("Old.Dat"), "");
  EXPECT_FALSE(fs::exists(Host("OLD.DAT")));  // no second file beside it
}

TEST_F(HostFiles, CreateNewMakesOnlyAMissingFile) {
  Put("Old.Dat", "previous contents");
  FileHandle handle;
  const std::string newName = "C:\\NEW.TXT";
  ASSERT_EQ(DosCreateNew(newName.data(), static_cast<uint16_t>(newName.size()), &handle), 0);
  EXPECT_EQ(Write(handle, "fresh"), 0);
  DosClose(handle);
  EXPECT_EQ(Get("NEW.TXT"), "fresh");
  // A file there, by any case of its name, is found and kept: 80.
  for (const std::string name : {"C:\\NEW.TXT", "C:\\old.dat"}) {
    EXPECT_EQ(DosCreateNew(name.data(), static_cast<uint16_t>(name.size()), &handle), 80) << name;
  }
  EXPECT_EQ(Get("NEW.TXT"), "fresh");
  EXPECT_EQ(Get("Old.Dat"), "previous contents");
  // Neither of the refused calls may leave a handle behind.
  EXPECT_EQ(host::OpenHostFileCount(), 0);
}

TEST_F(HostFiles, CreateRefusesDirectoriesReadOnlyFilesAndMissingPaths) {
  Put("Dir/Keep.Txt", "keep");
  chmod(Host("Dir/Keep.Txt").c_str(), 0444);
  FileHandle handle;
  // 5 is access denied, for the directory and for the read-only file alike; the missing directory
  // below gives 3 instead.
  EXPECT_EQ(Create("C:\\DIR", &handle), 5);
  EXPECT_EQ(Create("C:\\DIR\\KEEP.TXT", &handle), 5);
  EXPECT_EQ(Get("Dir/Keep.Txt"), "keep");
  EXPECT_EQ(Create("C:\\NOWHERE\\NEW.TXT", &handle), 3);
  EXPECT_EQ(host::OpenHostFileCount(), 0);
}

TEST_F(HostFiles, OpenRefusesDirectoriesWritesToReadOnlyFilesAndBadModes) {
  Put("Dir/Keep.Txt", "keep");
  chmod(Host("Dir/Keep.Txt").c_str(), 0444);
  FileHandle handle;
  EXPECT_EQ(Open("C:\\DIR", kAccessRead, &handle), 5);
  EXPECT_EQ(Open("C:\\DIR\\KEEP.TXT", kAccessWrite, &handle), 5);
  EXPECT_EQ(Open("C:\\DIR\\KEEP.TXT", kAccessReadWrite, &handle), 5);
  // The low bits of the mode are the access (0 to 2) and bits 4 to 6 the sharing mode (0 to 4). So
  // 0x03 asks for access 3 and 0x50 for sharing mode 5. The file is read-only, yet the answer is
  // 12 and not 5.
  EXPECT_EQ(Open("C:\\DIR\\KEEP.TXT", 0x03, &handle), 12);  // no such access
  EXPECT_EQ(Open("C:\\DIR\\KEEP.TXT", 0x50, &handle), 12);  // no such sharing mode
  ASSERT_EQ(Open("C:\\DIR\\KEEP.TXT", kAccessRead, &handle), 0);
  EXPECT_EQ(ReadAll(handle), "keep");
}

TEST_F(HostFiles, HandlesStartAtFiveAndRunOutAfterThirtyTwo) {
  Put("Many.Dat", "m");
  FileHandle handles[32];
  for (int i = 0; i < 32; ++i) {
    ASSERT_EQ(Open("C:\\MANY.DAT", kReadDenyNone, &handles[i]), 0) << i;
    // DOS keeps 0 to 4 for the standard devices, so the 32 files get 5 to 36.
    EXPECT_EQ(handles[i], 5 + i);
  }
  FileHandle extra;
  // 4 is too many open files.
  EXPECT_EQ(Open("C:\\MANY.DAT", kReadDenyNone, &extra), 4);
  EXPECT_EQ(Create("C:\\OTHER.DAT", &extra), 4);
  // The lack of a free handle has to be noticed before the host file is made, or a refused create
  // would leave an empty file.
  EXPECT_FALSE(fs::exists(Host("OTHER.DAT")));
  ASSERT_EQ(DosClose(handles[7]), 0);
  ASSERT_EQ(Open("C:\\MANY.DAT", kReadDenyNone, &extra), 0);
  // The one free place is used again: handles[7] was 12, so the new handle is 12.
  EXPECT_EQ(extra, handles[7]);
  host::CloseAllHostFiles();
  EXPECT_EQ(host::OpenHostFileCount(), 0);
}

TEST_F(HostFiles, HandleCallsCheckTheHandleAndItsAccess) {
  Put("Data.Bin", "abc");
  FileHandle reader, writer;
  ASSERT_EQ(Open("C:\\DATA.BIN", kReadDenyNone, &reader), 0);
  ASSERT_EQ(Open("C:\\DATA.BIN", kAccessWrite | kShareDenyNone, &writer), 0);
  FileHandle closed;
  ASSERT_EQ(Open("C:\\DATA.BIN", kReadDenyNone, &closed), 0);
  ASSERT_EQ(DosClose(closed), 0);

  char buffer[4];
  // A value no call here should report, so the first failing read must set the count to 0 itself.
  uint16_t done = 99;
  // Below the first handle (0 and 4), one past the last (5 + 32 = 37), and a number in range whose
  // file has been closed.
  for (FileHandle bad : {FileHandle{0}, FileHandle{4}, FileHandle{37}, closed}) {
    EXPECT_EQ(DosRead(bad, buffer, 1, &done), 6) << bad;
    EXPECT_EQ(done, 0);
    EXPECT_EQ(DosWrite(bad, "x", 1, &done), 6) << bad;
    EXPECT_EQ(DosSeek(bad, 0), 6) << bad;
    EXPECT_EQ(DosClose(bad), 6) << bad;
  }
  // A valid handle without the needed access gives 5, where a bad handle gives 6.
  EXPECT_EQ(DosWrite(reader, "x", 1, &done), 5);
  EXPECT_EQ(DosRead(writer, buffer, 1, &done), 5);
  EXPECT_EQ(Get("Data.Bin"), "abc");
}

TEST_F(HostFiles, ReadWriteAndSeekMoveThroughTheFile) {
  FileHandle handle;
  // A handle from create both reads and writes, which the rest of this test relies on.
  ASSERT_EQ(Create("C:\\RW.DAT", &handle), 0);
  ASSERT_EQ(Write(handle, "hello world"), 0);
  // Offset 6 is the w of "hello world", so 5 bytes are left for a read that asks for 16.
  ASSERT_EQ(DosSeek(handle, 6), 0);
  char buffer[16];
  uint16_t done = 0;
  ASSERT_EQ(DosRead(handle, buffer, 16, &done), 0);
  EXPECT_EQ(std::string(buffer, done), "world");  // short at the end, no error
  ASSERT_EQ(DosRead(handle, buffer, 16, &done), 0);
  // Reading at the end of the file is no error: the result is 0 and the count is 0.
  EXPECT_EQ(done, 0);

  ASSERT_EQ(DosSeek(handle, 0), 0);
  ASSERT_EQ(Write(handle, "J"), 0);
  EXPECT_EQ(Get("RW.DAT"), "Jello world");
  // A write of no bytes cuts the file at the position, as DOS does.
  ASSERT_EQ(DosSeek(handle, 5), 0);
  ASSERT_EQ(DosWrite(handle, "", 0, &done), 0);
  EXPECT_EQ(Get("RW.DAT"), "Jello");
}

TEST_F(HostFiles, EraseRemovesOnlyClosedWritableFiles) {
  Put("Gone.Dat", "g");
  Put("Held.Dat", "h");
  Put("Dir/Keep.Txt", "k");
  chmod(Host("Dir/Keep.Txt").c_str(), 0444);
  EXPECT_EQ(Erase("C:\\gone.dat"), 0);
  EXPECT_FALSE(fs::exists(Host("Gone.Dat")));
  EXPECT_EQ(Erase("C:\\GONE.DAT"), 2);
  EXPECT_EQ(Erase("C:\\NOPE\\GONE.DAT"), 3);
  EXPECT_EQ(Erase("C:\\DIR"), 5);
  EXPECT_EQ(Erase("C:\\DIR\\KEEP.TXT"), 5);

  FileHandle handle;
  ASSERT_EQ(Open("C:\\HELD.DAT", kReadDenyNone, &handle), 0);
  // Even a handle that denies nothing blocks the erase. A Unix host would remove the name of an
  // open file without complaint, so the DOS layer has to refuse by itself.
  EXPECT_EQ(Erase("C:\\HELD.DAT"), 5);
  EXPECT_TRUE(fs::exists(Host("Held.Dat")));
  DosClose(handle);
  EXPECT_EQ(Erase("C:\\HELD.DAT"), 0);
}

// --- sharing ----------------------------------------------------------------------

struct SharingCase {
  // Access and sharing mode combined in one byte, as passed to DosOpen.
  uint8_t first;
  uint8_t second;
  uint16_t result;  // of the second open while the first is held
};

// A second open succeeds when neither side denies an access the other one has, so each row is
// checked in both directions. For example, read with deny-write against read-write with deny-none
// gives 5: the second denies nothing, but it writes and the first denies that. Taken in reverse
// order the pair fails too.
const SharingCase kSharingCases[] = {
    // The first handle denies writing: readers may join, writers may not.
    {kAccessRead | kShareDenyWrite, kAccessRead | kShareDenyNone, 0},
    {kAccessRead | kShareDenyWrite, kAccessRead | kShareDenyWrite, 0},
    {kAccessRead | kShareDenyWrite, kAccessRead | kShareCompat, 0},
    {kAccessRead | kShareDenyWrite, kAccessWrite | kShareDenyNone, 5},
    {kAccessRead | kShareDenyWrite, kAccessReadWrite | kShareCompat, 5},
    // The first handle writes: nobody may deny writing.
    {kAccessReadWrite | kShareDenyNone, kAccessReadWrite | kShareDenyNone, 0},
    {kAccessReadWrite | kShareDenyNone, kAccessRead | kShareDenyWrite, 5},
    {kAccessReadWrite | kShareDenyNone, kAccessRead | kShareDenyRead, 5},
    {kAccessReadWrite | kShareDenyNone, kAccessRead | kShareDenyAll, 5},
    // Deny all shuts out every access.
    {kAccessRead | kShareDenyAll, kAccessRead | kShareDenyNone, 5},
    {kAccessRead | kShareDenyAll, kAccessRead | kShareCompat, 5},
    {kAccessWrite | kShareDenyAll, kAccessWrite | kShareDenyNone, 5},
    // Deny read lets writers in, but not readers.
    {kAccessWrite | kShareDenyRead, kAccessWrite | kShareDenyNone, 0},
    {kAccessWrite | kShareDenyRead, kAccessWrite | kShareDenyRead, 0},
    {kAccessWrite | kShareDenyRead, kAccessRead | kShareDenyNone, 5},
    {kAccessWrite | kShareDenyRead, kAccessReadWrite | kShareDenyNone, 5},
    // A write-only handle does not read, so it does not stop one who denies reading.
    {kAccessWrite | kShareDenyNone, kAccessWrite | kShareDenyRead, 0},
    {kAccessWrite | kShareDenyNone, kAccessWrite | kShareDenyWrite, 5},
    // Compatibility mode denies nothing, yet holds its access against deny modes.
    {kAccessReadWrite | kShareCompat, kAccessReadWrite | kShareCompat, 0},
    {kAccessReadWrite | kShareCompat, kAccessRead | kShareDenyNone, 0},
    {kAccessReadWrite | kShareCompat, kAccessRead | kShareDenyWrite, 5},
    {kAccessRead | kShareCompat, kAccessRead | kShareDenyWrite, 0},
    {kAccessRead | kShareCompat, kAccessRead | kShareDenyRead, 5},
};

TEST_F(HostFiles, SharingModesDecideASecondOpenWithinOneProcess) {
  Put("Shared.Dat", "s");
  for (const SharingCase& c : kSharingCases) {
    SCOPED_TRACE(testing::Message() << std::hex << "first 0x" << int(c.first) << ", second 0x"
                                    << int(c.second));
    FileHandle first, second;
    ASSERT_EQ(Open("C:\\SHARED.DAT", c.first, &first), 0);
    EXPECT_EQ(Open("C:\\SHARED.DAT", c.second, &second), c.result);
    if (c.result == 0) DosClose(second);
    // Once the first handle is gone nothing stands in the way.
    DosClose(first);
    // The same mode succeeds alone, which shows that a refusal came from the first handle and not
    // from the mode or the file.
    ASSERT_EQ(Open("C:\\SHARED.DAT", c.second, &second), 0);
    DosClose(second);
    EXPECT_EQ(host::OpenHostFileCount(), 0);
  }
}

TEST_F(HostFiles, CreateDoesNotEmptyAFileThatAnotherHandleDeniesWritingTo) {
  Put("Node.Dat", "node record");
  FileHandle holder, created;
  ASSERT_EQ(Open("C:\\NODE.DAT", kAccessRead | kShareDenyWrite, &holder), 0);
  EXPECT_EQ(Create("C:\\NODE.DAT", &created), 5);
  // The sharing check must come before the file is cut to nothing; an error returned after that
  // would already have lost the record.
  EXPECT_EQ(Get("Node.Dat"), "node record");
  DosClose(holder);

  // A holder that denies nothing does not stop the create.
  ASSERT_EQ(Open("C:\\NODE.DAT", kReadDenyNone, &holder), 0);
  ASSERT_EQ(Create("C:\\NODE.DAT", &created), 0);
  EXPECT_EQ(Get("Node.Dat"), "");
}

// A child process that opens a file with a mode, reports that it holds it and
// keeps it until the parent closes the pipe; then it ends without closing.
class FileHolder {
 public:
  // Forks the child and returns once it has reported or ended. The ready pipe carries one byte
  // from child to parent; the release pipe carries no data, its closing is the signal.
  FileHolder(const std::string& dosName, uint8_t mode) {
    int ready[2], release[2];
    // With no child started, Holding and Release both answer false.
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // The child must give up its own copy of the write end, or its read below would never see
      // the end of the pipe.
      close(release[1]);
      FileHandle handle;
      char status =
          DosOpen(dosName.data(), static_cast<uint16_t>(dosName.size()), mode, &handle) == 0 ? 'y' : 'n';
      // Leaves with _exit, so the child neither returns into the test nor runs the parent's exit
      // handlers. Code 2 makes Release answer false.
      if (write(ready[1], &status, 1) != 1) _exit(2);
      char ignored;
      // Blocks until every copy of the write end is closed, then read returns 0. A child whose
      // open was refused waits here as well.
      while (read(release[0], &ignored, 1) > 0) {
      }
      _exit(0);  // the handle dies with the process, never closed
    }
    // Once the parent's copy is closed, a child that dies before reporting ends the read below
    // with 0 bytes instead of leaving it waiting.
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char status = 0;
    // False both when the child reported a refused open and when it reported nothing.
    holding_ = read(ready[0], &status, 1) == 1 && status == 'y';
    close(ready[0]);
  }
  ~FileHolder() { Release(); }

  // What the child reported at the start; Release does not change it.
  bool Holding() const { return holding_; }

  // Tells the child to end and waits until it has.
  bool Release() {
    // No child, or one already waited for. This lets the destructor follow an explicit Release
    // without harm.
    if (pid_ <= 0) return false;
    close(release_);
    int status = 0;
    // Waiting for the exit matters: after it the child's hold on the file is gone, so the parent's
    // next open does not race with it. True needs exit code 0.
    bool ended = waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    pid_ = -1;
    return ended;
  }

 private:
  pid_t pid_ = -1;
  // The parent's write end of the release pipe; closing it tells the child to end.
  int release_ = -1;
  bool holding_ = false;
};

TEST_F(HostFiles, SharingModesHoldBetweenProcessesUntilTheHolderEnds) {
  Put("Pcedoor.Da1", "caller");
  FileHolder holder("C:\\PCEDOOR.DA1", kAccessRead | kShareDenyWrite);
  ASSERT_TRUE(holder.Holding());

  FileHandle handle;
  // The holder merely reads, but it denies writing, so whatever asks to write or replace the file
  // gets 5, whichever sharing mode it brings.
  EXPECT_EQ(Open("C:\\PCEDOOR.DA1", kAccessReadWrite | kShareDenyWrite, &handle), 5);
  EXPECT_EQ(Open("C:\\PCEDOOR.DA1", kAccessReadWrite | kShareDenyNone, &handle), 5);
  EXPECT_EQ(Create("C:\\PCEDOOR.DA1", &handle), 5);
  EXPECT_EQ(Erase("C:\\PCEDOOR.DA1"), 5);
  EXPECT_EQ(Get("Pcedoor.Da1"), "caller");
  ASSERT_EQ(Open("C:\\PCEDOOR.DA1", kReadDenyNone, &handle), 0);  // reading is still allowed
  DosClose(handle);

  ASSERT_TRUE(holder.Release());
  // The child never closed its handle, so the sharing claim must vanish with the process. A claim
  // left behind would give 5 here.
  ASSERT_EQ(Open("C:\\PCEDOOR.DA1", kAccessReadWrite | kShareDenyWrite, &handle), 0);
  DosClose(handle);
}

TEST_F(HostFiles, AnotherProcessIsRefusedWhileThisOneDeniesWriting) {
  Put("Express.Cf1", "config");
  FileHandle handle;
  ASSERT_EQ(Open("C:\\EXPRESS.CF1", kAccessReadWrite | kShareDenyWrite, &handle), 0);
  {
    FileHolder writer("C:\\EXPRESS.CF1", kAccessWrite | kShareDenyNone);
    EXPECT_FALSE(writer.Holding());
    // This child inherits a copy of the first holder's release pipe, so it has to end first.
    // Leaving the scope destroys the holders in reverse order, which sees to that; the other way
    // round, waiting for the writer would not finish.
    FileHolder reader("C:\\EXPRESS.CF1", kAccessRead | kShareDenyNone);
    EXPECT_TRUE(reader.Holding());
  }
  DosClose(handle);
  FileHolder writer("C:\\EXPRESS.CF1", kAccessWrite | kShareDenyNone);
  EXPECT_TRUE(writer.Holding());
}

// --- record files -------------------------------------------------------------------

class RecordFiles : public HostFiles {
 protected:
  // The record calls return nothing; tests fetch the outcome with IoResult afterwards, which also
  // clears it.
  void Bind(RecordFile& file, const std::string& name) {
    FileAssign(file, name.data(), static_cast<uint16_t>(name.size()));
  }
};

TEST_F(RecordFiles, AssignKeepsAtMostSeventyNineCharacters) {
  RecordFile file{};
  std::string longName = "C:\\" + std::string(100, 'N');
  Bind(file, longName);
  EXPECT_EQ(file.nameLength, 79);
  // Building the string from the bare pointer also shows that a zero follows the 79th of the 103
  // characters.
  EXPECT_EQ(std::string(file.name), longName.substr(0, 79));
  EXPECT_FALSE(file.open);
  Bind(file, "C:\\SHORT.DAT");
  EXPECT_EQ(file.nameLength, 12);
  // After the longer name, this shows that the terminator moved up to the new length.
  EXPECT_STREQ(file.name, "C:\\SHORT.DAT");
}

TEST_F(RecordFiles, OperationsOnAFileNotOpenGive103AndDoNothing) {
  Put("Closed.Dat", "abcd");
  RecordFile file{};
  Bind(file, "C:\\CLOSED.DAT");
  char buffer[4] = {'-', '-', '-', '-'};
  FileBlockRead(file, buffer, 1);
  EXPECT_EQ(IoResult(), 103);
  // The dashes are still there, so the refused read stored nothing in the buffer.
  EXPECT_EQ(std::string(buffer, 4), "----");
  FileBlockWrite(file, "wxyz", 1);
  EXPECT_EQ(IoResult(), 103);
  FileSeek(file, 0);
  EXPECT_EQ(IoResult(), 103);
  FileClose(file);
  EXPECT_EQ(IoResult(), 103);
  EXPECT_EQ(Get("Closed.Dat"), "abcd");

  // A record never bound to a name cannot be opened.
  RecordFile unbound{};
  // An unassigned record gives 102, set apart from the 103 of one that has a name but is not open.
  FileReset(unbound, 1);
  EXPECT_EQ(IoResult(), 102);
  FileRewrite(unbound, 1);
  EXPECT_EQ(IoResult(), 102);
}

TEST_F(RecordFiles, RecordsAreWrittenReadAndSoughtByRecordNumber) {
  RecordFile file{};
  Bind(file, "C:\\RECORDS.DAT");
  FileRewrite(file, 4);
  ASSERT_EQ(IoResult(), 0);
  // Counts are in records: 3 records of 4 bytes take 12 bytes from the buffer.
  FileBlockWrite(file, "AAAABBBBCCCC", 3);
  EXPECT_EQ(IoResult(), 0);
  FileClose(file);
  EXPECT_EQ(IoResult(), 0);
  EXPECT_FALSE(file.open);
  EXPECT_EQ(Get("RECORDS.DAT"), "AAAABBBBCCCC");

  FileReset(file, 4);
  ASSERT_EQ(IoResult(), 0);
  // Record 1 starts at byte 1 * 4 = 4, where the Bs are.
  FileSeek(file, 1);
  EXPECT_EQ(IoResult(), 0);
  char buffer[8] = {};
  FileBlockRead(file, buffer, 1);
  EXPECT_EQ(IoResult(), 0);
  EXPECT_EQ(std::string(buffer, 4), "BBBB");
  // Two records asked for, one there: a short read is 100.
  FileBlockRead(file, buffer, 2);
  EXPECT_EQ(IoResult(), 100);
  // The part that was there is still delivered: 4 of the 8 bytes asked for.
  EXPECT_EQ(std::string(buffer, 4), "CCCC");
  EXPECT_EQ(IoResult(), 0);  // reading the result cleared it

  FileSeek(file, 0);
  // Reset keeps the contents, so this replaces record 0 in place and leaves the other two.
  FileBlockWrite(file, "DDDD", 1);
  EXPECT_EQ(IoResult(), 0);
  FileClose(file);
  EXPECT_EQ(Get("RECORDS.DAT"), "DDDDBBBBCCCC");
}

TEST_F(RecordFiles, ResetUsesTheFileModeAndReportsDosErrors) {
  EXPECT_EQ(GetFileMode(), 2);
  Put("Mode.Dat", "data");
  RecordFile file{};
  Bind(file, "C:\\MODE.DAT");
  SetFileMode(kAccessRead);
  FileReset(file, 1);
  ASSERT_EQ(IoResult(), 0);
  FileBlockWrite(file, "x", 1);
  // The DOS error number comes through as it is; 101 is for a write that was allowed but fell
  // short.
  EXPECT_EQ(IoResult(), 5);  // read-only access
  FileClose(file);

  // Deny-write opens, as the node-file reader makes them, exclude each other.
  SetFileMode(kAccessReadWrite | kShareDenyWrite);
  RecordFile other{};
  // Another spelling of the same file: sharing is decided by the file reached, not by the name
  // given.
  Bind(other, "c:\\mode.dat");
  FileReset(file, 1);
  ASSERT_EQ(IoResult(), 0);
  // Both opens write and both deny writing, so the second is refused on either ground.
  FileReset(other, 1);
  EXPECT_EQ(IoResult(), 5);
  EXPECT_FALSE(other.open);
  FileClose(file);

  Bind(file, "C:\\MISSING.DAT");
  FileReset(file, 1);
  EXPECT_EQ(IoResult(), 2);
  EXPECT_FALSE(file.open);
  Bind(file, "C:\\NOPE\\MISSING.DAT");
  FileRewrite(file, 1);
  EXPECT_EQ(IoResult(), 3);
  EXPECT_EQ(host::OpenHostFileCount(), 0);
}

TEST_F(RecordFiles, ReopeningAnOpenFileClosesItFirst) {
  RecordFile file{};
  Bind(file, "C:\\AGAIN.DAT");
  FileRewrite(file, 1);
  ASSERT_EQ(IoResult(), 0);
  FileRewrite(file, 1);
  ASSERT_EQ(IoResult(), 0);  // its own earlier handle does not stand in the way
  FileReset(file, 1);
  ASSERT_EQ(IoResult(), 0);
  // Three opens and one handle: the two earlier ones were closed on the way, not left behind.
  EXPECT_EQ(host::OpenHostFileCount(), 1);
}

TEST_F(RecordFiles, AFailingWriteGives101) {
  RecordFile file{};
  // A Linux device that can be opened but fails each write with "no space left". The name has no
  // drive, so it is taken as an absolute host path.
  Bind(file, "/dev/full");
  FileRewrite(file, 16);
  ASSERT_EQ(IoResult(), 0);
  char record[16] = {};
  FileBlockWrite(file, record, 1);
  EXPECT_EQ(IoResult(), 101);
  FileClose(file);
  // The failed write leaves the file open, so the close still succeeds.
  EXPECT_EQ(IoResult(), 0);
}

TEST_F(RecordFiles, RecordSizeZeroMeans128Bytes) {
  RecordFile file{};
  Bind(file, "C:\\UNTYPED.DAT");
  FileRewrite(file, 0);
  ASSERT_EQ(IoResult(), 0);
  EXPECT_EQ(file.recordSize, 128);
  char record[128] = {};
  FileBlockWrite(file, record, 1);
  EXPECT_EQ(IoResult(), 0);
  FileClose(file);
  // One record written, so the file's size is the record size actually used.
  EXPECT_EQ(fs::file_size(Host("UNTYPED.DAT")), 128u);
}

TEST_F(RecordFiles, TransfersLargerThanOneDosCallArriveWhole) {
  // 3 records of 30000 bytes: more than one DOS call can move at once.
  std::string data(90000, 0);
  // The second term keeps the pattern from repeating every 256 bytes: byte 0 is 0, while byte 256
  // is 1792 + 1, stored as 1. A piece that is lost or lands a little out of place then shows.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  RecordFile file{};
  Bind(file, "C:\\BIG.DAT");
  FileRewrite(file, 30000);
  // 3 * 30000 = 90000 bytes, above the 65535 that a 16-bit count can hold, so the record layer
  // must split the transfer and continue where the last piece ended.
  FileBlockWrite(file, data.data(), 3);
  ASSERT_EQ(IoResult(), 0);
  FileSeek(file, 0);
  std::string back(90000, 0);
  FileBlockRead(file, &back[0], 3);
  EXPECT_EQ(IoResult(), 0);
  // Compared inside EXPECT_TRUE, so a failure does not print both 90000-byte strings.
  EXPECT_TRUE(back == data);
  FileClose(file);
  EXPECT_TRUE(Get("BIG.DAT") == data);
}

TEST_F(RecordFiles, EachOperationLeavesItsOwnResult) {
  RecordFile file{};
  Bind(file, "C:\\FRESH.DAT");
  // Plants an old error, the one a short read gives, for the rewrite to replace.
  SetIoResult(100);
  FileRewrite(file, 1);
  EXPECT_EQ(IoResult(), 0);  // the earlier result does not linger

  // Erasing needs the file closed, as an open one is refused with 5. The assigned name outlives
  // both the close and the erase, so the second FileErase looks for the same file and gets 2.
  FileClose(file);
  FileErase(file);
  EXPECT_EQ(IoResult(), 0);
  EXPECT_FALSE(fs::exists(Host("FRESH.DAT")));
  FileErase(file);
  EXPECT_EQ(IoResult(), 2);
}

}  // namespace
