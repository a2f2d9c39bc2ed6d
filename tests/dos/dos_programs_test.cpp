// DROPSHIM.COM and DROPINFO.COM run in DOSBox on node files built by the
// test, each case beside the native program run on a copy of the same board:
// the dropfiles, the node files written back, the screens and the exit codes
// must agree. All cases share one DOSBox run.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dos/dosbox_session.h"
#include "support/fixtures.h"
#include "support/program_run.h"
#include "support/screen_dump.h"

namespace {

// A remote node on a machine without a UART at COM1 (this DOSBox has no
// serial port set up): the UART driver finds none there.
const char kRemoteNodeEnding[] = "Failed to open port: 8906";

// One board as a BBS has it: node 1 a local caller, node 2 a caller on line,
// node 3 without node files; each case's door directory.
void BuildBoard(const fixtures::TempBbs& bbs) {
  ASSERT_TRUE(bbs.WriteNodeRecord(1, fixtures::DefaultNodeRecord(1)));
  ASSERT_TRUE(bbs.WriteNodeConfig(1, fixtures::DefaultNodeConfig()));
  ASSERT_TRUE(bbs.WriteNodeRecord(2, fixtures::DefaultRemoteNodeRecord(2)));
  ASSERT_TRUE(bbs.WriteNodeConfig(2, fixtures::DefaultNodeConfig()));
  ASSERT_TRUE(bbs.WriteConferences(fixtures::DefaultConferences()));
  ASSERT_TRUE(bbs.WriteBbsDat(fixtures::MakeBbsDat(1234, 56)));
  for (const char* dir : {"SHIM", "INFO", "HELP", "BADARG", "MISSING", "BIOS", "NOCREATE", "REMOTE"})
    std::filesystem::create_directories(bbs.Path(dir));
  // DOOR.SYS cannot be created where a directory of that name stands.
  std::filesystem::create_directories(bbs.Path("NOCREATE/DOOR.SYS"));
}

struct Case {
  const char* tag;
  const char* program;  // DROPSHIM or DROPINFO
  const char* args;
};
// In the order both runs make them: the converters on node 1 one after the
// other, so both see the node files the other wrote back.
const Case kCases[] = {
    {"SHIM", "DROPSHIM", "-N1"},     {"INFO", "DROPINFO", "-N1"},    {"HELP", "DROPSHIM", "-?"},
    {"BADARG", "DROPSHIM", "N1"},    {"MISSING", "DROPSHIM", "-N3"}, {"BIOS", "DROPINFO", "-D -N3"},
    {"NOCREATE", "DROPSHIM", "-N1"}, {"REMOTE", "DROPSHIM", "-N2"},
};

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string Lower(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

class DosPrograms : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dosBoard = std::make_unique<fixtures::TempBbs>();
    nativeBoard = std::make_unique<fixtures::TempBbs>();
    BuildBoard(*dosBoard);
    BuildBoard(*nativeBoard);
    for (const char* program : {"DROPSHIM.COM", "DROPINFO.COM"})
      std::filesystem::copy_file(BuiltDosProgram(program), dosBoard->Path(program));

    session = std::make_unique<DosBoxSession>(dosBoard->dir);
    session->AddSetup("SET PCEXPRESS=C:\\");
    for (const Case& c : kCases)
      session->AddCase({c.tag, c.tag, std::string("C:\\") + c.program + ".COM " + c.args, true});
    dosBoxRan = session->Run(&dosBoxError);

    for (const Case& c : kCases) {
      std::vector<std::string> env = {"PCEXPRESS=C:\\", "GANTRY_DRIVE_C=" + nativeBoard->dir,
                                      "GANTRY_ANSI_DRIVER=0", "GANTRY_SCREEN=none",
                                      "GANTRY_SCREEN_DUMP=" + nativeBoard->Path(std::string(c.tag) + ".SCR")};
      ProgramRun run = RunBuiltProgram(Lower(c.program), Words(c.args), env, nativeBoard->Path(c.tag));
      nativeExitCodes.push_back(run.exitCode);
    }
  }
  static void TearDownTestSuite() {
    session.reset();
    dosBoard.reset();
    nativeBoard.reset();
    nativeExitCodes.clear();
  }

  void SetUp() override { ASSERT_TRUE(dosBoxRan) << dosBoxError; }

  static int NativeExitCode(const std::string& tag) {
    for (size_t i = 0; i < std::size(kCases); ++i)
      if (tag == kCases[i].tag) return nativeExitCodes[i];
    return -1;
  }

  static ScreenDump DosScreen(const std::string& tag) {
    ScreenDump dump;
    EXPECT_TRUE(ReadScreenDump(session->ScreenDumpPath(tag), dump)) << "no DOS screen for " << tag;
    return dump;
  }
  static ScreenDump NativeScreen(const std::string& tag) {
    ScreenDump dump;
    EXPECT_TRUE(ReadScreenDump(nativeBoard->Path(tag + ".SCR"), dump)) << "no native screen for " << tag;
    return dump;
  }

  static std::unique_ptr<fixtures::TempBbs> dosBoard, nativeBoard;
  static std::unique_ptr<DosBoxSession> session;
  static bool dosBoxRan;
  static std::string dosBoxError;
  static std::vector<int> nativeExitCodes;
};
std::unique_ptr<fixtures::TempBbs> DosPrograms::dosBoard, DosPrograms::nativeBoard;
std::unique_ptr<DosBoxSession> DosPrograms::session;
bool DosPrograms::dosBoxRan = false;
std::string DosPrograms::dosBoxError;
std::vector<int> DosPrograms::nativeExitCodes;

void ExpectSameScreen(const ScreenDump& dos, const ScreenDump& native, const std::string& what) {
  ASSERT_EQ(dos.rows.size(), native.rows.size()) << what;
  for (size_t row = 0; row < native.rows.size(); ++row) {
    EXPECT_EQ(dos.rows[row], native.rows[row]) << what << ": characters of row " << row + 1;
    EXPECT_EQ(dos.attrs[row], native.attrs[row]) << what << ": attributes of row " << row + 1;
  }
  EXPECT_EQ(dos.cursorX, native.cursorX) << what;
  EXPECT_EQ(dos.cursorY, native.cursorY) << what;
  EXPECT_EQ(dos.attr, native.attr) << what;
  EXPECT_EQ(dos.mode, native.mode) << what;
}

TEST_F(DosPrograms, ConvertersWriteTheNativeDropfilesAndNodeFiles) {
  EXPECT_EQ(session->ExitCode("SHIM"), 0);
  EXPECT_EQ(session->ExitCode("INFO"), 0);
  std::vector<std::string> dosDoorSys = fixtures::DropfileLines(dosBoard->ReadFile("SHIM/DOOR.SYS"));
  std::vector<std::string> nativeDoorSys = fixtures::DropfileLines(nativeBoard->ReadFile("SHIM/DOOR.SYS"));
  ASSERT_EQ(dosDoorSys.size(), 52u);
  ASSERT_EQ(nativeDoorSys.size(), 52u);
  for (size_t line = 1; line <= 52; ++line) {
    if (line == 44) continue;  // the time of this call
    EXPECT_EQ(dosDoorSys[line - 1], nativeDoorSys[line - 1]) << "DOOR.SYS line " << line;
  }
  std::vector<uint8_t> dorinfo = dosBoard->ReadFile("INFO/DORINFO.DEF");
  EXPECT_EQ(fixtures::DropfileLines(dorinfo).size(), 12u);
  EXPECT_EQ(dorinfo, nativeBoard->ReadFile("INFO/DORINFO.DEF"));
  for (const std::string& name : {fixtures::NodeRecordName(1), fixtures::NodeConfigName(1),
                                  fixtures::NodeRecordName(2), fixtures::NodeConfigName(2)}) {
    std::vector<uint8_t> dosBytes = dosBoard->ReadFile(name);
    EXPECT_FALSE(dosBytes.empty()) << name;
    EXPECT_EQ(dosBytes, nativeBoard->ReadFile(name)) << name;
  }
}

TEST_F(DosPrograms, HelpScreenAndCommandLineErrorAsNative) {
  EXPECT_EQ(session->ExitCode("HELP"), 0);
  EXPECT_EQ(session->ExitCode("BADARG"), 2);
  EXPECT_EQ(NativeExitCode("BADARG"), 2);
  ExpectSameScreen(DosScreen("HELP"), NativeScreen("HELP"), "help screen");
  ExpectSameScreen(DosScreen("BADARG"), NativeScreen("BADARG"), "command-line error");
}

TEST_F(DosPrograms, MissingNodeFileBannerAsNative) {
  EXPECT_EQ(session->ExitCode("MISSING"), 0);
  ExpectSameScreen(DosScreen("MISSING"), NativeScreen("MISSING"), "missing node file");
  EXPECT_FALSE(dosBoard->Exists("MISSING/DOOR.SYS"));
}

// -D: the screen drawn through the BIOS instead of video memory.
TEST_F(DosPrograms, BiosScreenAsNative) {
  EXPECT_EQ(session->ExitCode("BIOS"), 0);
  ExpectSameScreen(DosScreen("BIOS"), NativeScreen("BIOS"), "missing node file through the BIOS");
  EXPECT_FALSE(dosBoard->Exists("BIOS/DORINFO.DEF"));
}

// A monochrome adapter: the screen in mode 7 at B000h, the same text as the
// native run's colour screen.
TEST_F(DosPrograms, MonochromeScreenHoldsTheNativeText) {
  fixtures::TempBbs monoBoard;
  BuildBoard(monoBoard);
  std::filesystem::copy_file(BuiltDosProgram("DROPSHIM.COM"), monoBoard.Path("DROPSHIM.COM"));
  DosBoxSession mono(monoBoard.dir);
  mono.SetMachine("hercules");
  mono.AddSetup("SET PCEXPRESS=C:\\");
  mono.AddCase({"MISSING", "MISSING", "C:\\DROPSHIM.COM -N3", true});
  std::string error;
  ASSERT_TRUE(mono.Run(&error)) << error;
  EXPECT_EQ(mono.ExitCode("MISSING"), 0);
  ScreenDump dos;
  ASSERT_TRUE(ReadScreenDump(mono.ScreenDumpPath("MISSING"), dos));
  ScreenDump native = NativeScreen("MISSING");
  EXPECT_EQ(dos.mode, 7);
  EXPECT_EQ(dos.rows, native.rows);
  EXPECT_EQ(dos.cursorX, native.cursorX);
  EXPECT_EQ(dos.cursorY, native.cursorY);
}

TEST_F(DosPrograms, DropfileThatCannotBeCreatedIsReported) {
  EXPECT_EQ(session->ExitCode("NOCREATE"), 0);
  ScreenDump screen = DosScreen("NOCREATE");
  EXPECT_TRUE(ScreenShows(screen, "GANTRY has intercepted a run-time error!"));
  // The number is the emulator's: DOSBox answers a create over a directory
  // with 2 where DOS answers 5.
  EXPECT_TRUE(ScreenShows(screen, "Fatal error no. "));
}

TEST_F(DosPrograms, RemoteNodeWithoutAUartEndsAsNative) {
  EXPECT_EQ(session->ExitCode("REMOTE"), 0);
  EXPECT_TRUE(ScreenShows(DosScreen("REMOTE"), kRemoteNodeEnding));
  // The native run has no UART at COM1 either (no GANTRY_COM1).
  ExpectSameScreen(DosScreen("REMOTE"), NativeScreen("REMOTE"), "remote node without a UART");
  EXPECT_FALSE(dosBoard->Exists("REMOTE/DOOR.SYS"));
}

}  // namespace
