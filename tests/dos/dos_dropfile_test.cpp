// MYDOOR.COM in DOSBox started from a dropfile with -F, one DOSBox run for
// every case: a local DOOR.SYS whose caller has no minutes left (the door
// greets that caller, then its time limit ends it), a damaged DOOR32.SYS,
// and a DOOR32.SYS naming a telnet socket, which DOS cannot have; the two
// last show the banner and the reason and end with 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dos/dosbox_session.h"
#include "support/fixtures.h"
#include "support/screen_dump.h"

namespace {

std::vector<uint8_t> Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return std::vector<uint8_t>(text.begin(), text.end());
}

class DosDropfile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    drive = std::make_unique<fixtures::TempBbs>();
    std::filesystem::copy_file(BuiltDosProgram("MYDOOR.COM"), drive->Path("MYDOOR.COM"));
    std::vector<std::string> doorSys(52, "0");  // the BBS's lines
    doorSys[0] = "COM0:";
    doorSys[3] = "4";
    doorSys[9] = "Alan Turing";
    doorSys[14] = "30";
    doorSys[18] = "0";  // no minutes left
    doorSys[19] = "GR";
    std::vector<std::string> socket = {"2",  "5", "38400", "Example BBS 1.0", "1", "Ada", "Ada", "10",
                                       "30", "1", "1"};
    DosDropfile::doorSys = Lines(doorSys);
    EXPECT_TRUE(drive->WriteFile("DOOR.SYS", DosDropfile::doorSys));
    EXPECT_TRUE(drive->WriteFile("SHORT.SYS", Lines({"0", "0", "38400", "Example BBS 1.0"})));
    EXPECT_TRUE(drive->WriteFile("SOCKET.SYS", Lines(socket)));
    session = std::make_unique<DosBoxSession>(drive->dir);
    session->AddCase({"DOORSYS", "DOORSYS", "C:\\MYDOOR.COM -FC:\\DOOR.SYS", true});
    session->AddCase({"SHORT", "SHORT", "C:\\MYDOOR.COM -FC:\\SHORT.SYS", true});
    session->AddCase({"SOCKET", "SOCKET", "C:\\MYDOOR.COM /fC:\\SOCKET.SYS", true});
    ran = session->Run(&error);
  }
  static void TearDownTestSuite() {
    session.reset();
    drive.reset();
  }
  void SetUp() override { ASSERT_TRUE(ran) << error; }

  static ScreenDump Screen(const std::string& tag) {
    ScreenDump dump;
    EXPECT_TRUE(ReadScreenDump(session->ScreenDumpPath(tag), dump)) << "no screen for " << tag;
    return dump;
  }

  static std::unique_ptr<fixtures::TempBbs> drive;
  static std::unique_ptr<DosBoxSession> session;
  static bool ran;
  static std::string error;
  static std::vector<uint8_t> doorSys;
};

std::unique_ptr<fixtures::TempBbs> DosDropfile::drive;
std::unique_ptr<DosBoxSession> DosDropfile::session;
bool DosDropfile::ran = false;
std::string DosDropfile::error;
std::vector<uint8_t> DosDropfile::doorSys;

TEST_F(DosDropfile, ADoorSysCallerIsGreetedAndTheirTimeLimitHolds) {
  EXPECT_TRUE(ScreenShows(Screen("DOORSYS"), "Hello, Alan Turing!"));
  EXPECT_EQ(session->ExitCode("DOORSYS"), 98);
  EXPECT_EQ(drive->ReadFile("DOOR.SYS"), doorSys) << "left as the BBS wrote it";
}

TEST_F(DosDropfile, ADamagedDropfileIsReported) {
  ScreenDump screen = Screen("SHORT");
  EXPECT_TRUE(ScreenShows(screen, "GANTRY V2.62 door start-up"));
  EXPECT_TRUE(ScreenShows(screen, "DOOR32.SYS is short: it has 4 of its 11 lines."));
  EXPECT_EQ(session->ExitCode("SHORT"), 0);
}

TEST_F(DosDropfile, ATelnetSocketCannotBeTheLineOnDos) {
  EXPECT_TRUE(
      ScreenShows(Screen("SOCKET"), "The dropfile's telnet socket 5 cannot be used as this door's line."));
  EXPECT_EQ(session->ExitCode("SOCKET"), 0);
}

}  // namespace
