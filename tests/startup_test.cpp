// Kit start-up, port start-up and the exit procedure, run the way a program
// runs them: KitInit, KitStartup, then the program's own end, all inside the
// host run time so that every halt passes through the exit chain. The serial
// port is a fake driver put into the driver table after KitInit, so the tests
// see each port operation start-up asks for.
#include "kit/session/startup.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/base/session_state.h"
#include "kit/comm/driver_table.h"
#include "kit/comm/port_record.h"
#include "kit/comm/port_slots.h"
#include "kit/session/node_files.h"
#include "platform/dos_files.h"
#include "platform/host/host_screen.h"
#include "platform/runtime.h"
#include "platform/screen.h"
#include "support/fake_port.h"
#include "support/fixtures.h"
#include "support/kit_run.h"
#include "support/session_reset.h"

namespace {

const size_t kRecordSize = 1704;

// --- the port: the fake port's, opened by the start-up ------------------------

fake_port::Line& fake = fake_port::Current();

// What the exit steps had done when the port was closed.
struct AtClose {
  size_t recordSize = 0;  // of PCEDOOR.DA0
  bool laterStepRan = false;
};
AtClose atClose;

// --- the program under test ------------------------------------------------------

void (*beforeStartup)() = nullptr;
void (*afterStartup)() = nullptr;
bool patchDriver = true;

// Runs after KitExitProcedure when start-up put it back as the displaced step.
struct LaterStep {
  bool ran = false;
  size_t recordSize = 0;  // of PCEDOOR.DA0 when the step ran
  uint8_t attr = 0;
};
LaterStep later;
std::string recordPath;
platform::ExitStep stepAfterLater = nullptr;

void LaterExitStep() {
  platform::SetExitStep(stepAfterLater);
  later.ran = true;
  later.recordSize = std::filesystem::exists(recordPath) ? std::filesystem::file_size(recordPath) : 0;
  later.attr = platform::TextAttr();
}

void NoteClose() {
  atClose.recordSize = std::filesystem::exists(recordPath) ? std::filesystem::file_size(recordPath) : 0;
  atClose.laterStepRan = later.ran;
}

void Program() {
  KitInit();
  // Installed between the communications layer's step and the kit's, as
  // another module's exit step would be.
  stepAfterLater = platform::GetExitStep();
  platform::SetExitStep(LaterExitStep);
  if (patchDriver) fake_port::TakeOverOpening();
  if (beforeStartup != nullptr) beforeStartup();
  KitStartup();
  if (afterStartup != nullptr) afterStartup();
}

std::string ImageText(TextView view) { return std::string(view.chars, view.length); }

bool ScreenShows(const std::string& line) {
  for (const std::string& row : ScreenRows())
    if (row == line) return true;
  return false;
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(bbs.Path("BBS"));
    setenv("GANTRY_DRIVE_C", bbs.dir.c_str(), 1);
    recordPath = bbs.Path("BBS/PCEDOOR.DA0");
    Fresh();
  }
  void TearDown() override { unsetenv("GANTRY_DRIVE_C"); }

  void Fresh() {
    session_reset::ResetSessionState();
    platform::host::ScreenReset();
    fake = fake_port::Line{};
    fake.onClose = NoteClose;
    atClose = AtClose{};
    KitPort = nullptr;  // as at program start
    later = LaterStep{};
    beforeStartup = nullptr;
    afterStartup = nullptr;
    patchDriver = true;
  }

  // A caller on line: a remote node record (2000 bytes long, so a write-back
  // shows as the cut to 1704) and a configuration that keeps the driver of
  // the initialisation.
  void WriteRemoteNode(uint16_t portNumber = 0, uint8_t commDriver = 0) {
    records::RecordBytes caller = fixtures::DefaultRemoteNodeRecord(0);
    caller.bytes.resize(2000, 0x5A);
    ASSERT_TRUE(bbs.WriteFile("BBS/PCEDOOR.DA0", caller.bytes));
    records::RecordBytes config = fixtures::DefaultNodeConfig();
    ASSERT_TRUE(records::SetField(config, records::kNodeConfigFields, "PortNumber", portNumber));
    ASSERT_TRUE(records::SetField(config, records::kNodeConfigFields, "CommDriver", commDriver));
    ASSERT_TRUE(bbs.WriteFile("BBS/EXPRESS.CF0", config.bytes));
  }

  int Run(const std::vector<std::string>& args) { return RunKit(Program, args, {"PCEXPRESS=C:\\BBS"}); }

  fixtures::TempBbs bbs;
};

TEST_F(StartupTest, RemoteSessionOpensThePortAndKeepsTheLineUpAfterTheEnd) {
  WriteRemoteNode();
  EXPECT_EQ(Run({}), 0);
  EXPECT_FALSE(LocalMode);
  EXPECT_TRUE(CarrierCheck);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"open", "status", "lines DTR RTS"}));
  EXPECT_EQ(fake.openedPort, 0);
  EXPECT_EQ(fake.inSize, 5000);
  EXPECT_EQ(fake.outSize, 5000);
  EXPECT_EQ(KitPort, fake_port::Record());
  // Restore the saved UART state at close (bit 10h), and do not drop the
  // lines (bit 20h off): the default options 0077h become 0057h.
  EXPECT_EQ(fake.optionsAtModemControl, 0x0057);
  // The node files go back while the port is open; the port is closed last,
  // after the exit procedure and the steps it handed the chain on to.
  EXPECT_EQ(fake.closes, 1);
  EXPECT_EQ(atClose.recordSize, kRecordSize);
  EXPECT_TRUE(atClose.laterStepRan);
}

TEST_F(StartupTest, ConfiguredPortNumberIsUsedOnlyWhenItIs0To7) {
  const std::vector<std::pair<uint16_t, uint8_t>> cases = {{5, 5}, {7, 7}, {8, 0}, {9, 0}, {0x0102, 0}};
  for (const auto& [configured, opened] : cases) {
    SCOPED_TRACE(configured);
    Fresh();
    WriteRemoteNode(configured);
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(fake.openedPort, opened);
  }
}

TEST_F(StartupTest, CommDriverOneOrThreeInstallsItsDriverAndOtherValuesKeepTheTable) {
  struct Case {
    uint8_t commDriver;
    bool tableKept;
    const char* openFailure;  // what the installed driver finds on a machine without serial hardware
  };
  const std::vector<Case> cases = {{0, true, ""},
                                   {2, true, ""},
                                   {255, true, ""},
                                   {1, false, "Failed to open port: 8906"},
                                   {3, false, "Failed to open port: 2950"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.commDriver));
    Fresh();
    WriteRemoteNode(0, c.commDriver);
    EXPECT_EQ(Run({"-C"}), 0);
    EXPECT_EQ(!fake.calls.empty(), c.tableKept);
    // An installed driver replaced the fake and finds no UART (8906) or no
    // FOSSIL (2950) on this machine.
    if (c.tableKept)
      EXPECT_FALSE(ScreenShows("Failed to open port: 8906") || ScreenShows("Failed to open port: 2950"));
    else
      EXPECT_TRUE(ScreenShows(c.openFailure));
    EXPECT_EQ(later.recordSize, kRecordSize);
  }
}

TEST_F(StartupTest, PortThatCannotBeOpenedEndsWithCode0AfterTheWriteBack) {
  WriteRemoteNode();
  fake.openResult = kCommNoFreeSlot;
  EXPECT_EQ(Run({}), 0);
  EXPECT_TRUE(ScreenShows("Failed to open port: 2900"));
  EXPECT_EQ(fake.calls, std::vector<std::string>{"open"});
  EXPECT_TRUE(later.ran);
  EXPECT_EQ(later.recordSize, kRecordSize);
}

TEST_F(StartupTest, MissingCarrierEndsWithCode99UnlessTheCheckIsOff) {
  WriteRemoteNode();
  fake.carrier = false;
  EXPECT_EQ(Run({}), 99);
  EXPECT_TRUE(ScreenShows("No carrier..."));
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"open", "status"}));
  EXPECT_EQ(later.recordSize, kRecordSize);

  // With -C a session without a caller goes on, the carrier never asked.
  Fresh();
  WriteRemoteNode();
  fake.carrier = false;
  EXPECT_EQ(Run({"-C"}), 0);
  EXPECT_FALSE(CarrierCheck);
  EXPECT_FALSE(ScreenShows("No carrier..."));
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"open", "lines DTR RTS"}));
}

TEST_F(StartupTest, LocalSessionsOpenNoPortAndNeverCheckTheCarrier) {
  struct Case {
    const char* what;
    bool record, config, localRecord;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"-L on a remote node", true, true, false, {"-L"}},
      {"the node record says local", true, true, true, {}},
      {"no node record", false, true, false, {}},
      {"no node configuration", true, false, false, {}},
      {"no node files", false, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    std::filesystem::remove_all(bbs.Path("BBS"));
    std::filesystem::create_directory(bbs.Path("BBS"));
    records::RecordBytes caller =
        c.localRecord ? fixtures::DefaultNodeRecord(0) : fixtures::DefaultRemoteNodeRecord(0);
    if (c.record) ASSERT_TRUE(bbs.WriteFile("BBS/PCEDOOR.DA0", caller.bytes));
    if (c.config) ASSERT_TRUE(bbs.WriteFile("BBS/EXPRESS.CF0", fixtures::DefaultNodeConfig().bytes));
    EXPECT_EQ(Run(c.args), 0);
    EXPECT_TRUE(LocalMode);
    EXPECT_FALSE(CarrierCheck);
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(KitPort, nullptr);
  }
}

TEST_F(StartupTest, MissingConfigurationGetsTheDefaultColourStrings) {
  records::RecordBytes caller = fixtures::DefaultRemoteNodeRecord(0);
  ASSERT_TRUE(bbs.WriteFile("BBS/PCEDOOR.DA0", caller.bytes));
  EXPECT_EQ(Run({}), 0);
  EXPECT_FALSE(NodeConfigRead);
  // The foreground sequences of the colours 7, 9, 15, 1, 14 and 11, each
  // without its closing "m".
  const char* const kDefaults[6] = {"\x1b[0;37", "\x1b[0;1;34", "\x1b[0;1;37",
                                    "\x1b[0;34", "\x1b[0;1;33", "\x1b[0;1;36"};
  for (uint8_t number = 1; number <= 6; ++number)
    EXPECT_EQ(ImageText(NodeConfig.ColourString(number)), kDefaults[number - 1]) << int(number);
  // The filled image is never written anywhere.
  EXPECT_FALSE(bbs.Exists("BBS/EXPRESS.CF0"));

  // A configuration that was read keeps its own strings.
  Fresh();
  records::RecordBytes config = fixtures::DefaultNodeConfig();
  ASSERT_TRUE(bbs.WriteFile("BBS/EXPRESS.CF0", config.bytes));
  EXPECT_EQ(Run({"-L"}), 0);
  for (uint8_t number = 1; number <= 6; ++number) {
    std::string name = "ColourString" + std::to_string(number);
    EXPECT_EQ(ImageText(NodeConfig.ColourString(number)),
              records::GetText(config, records::kNodeConfigFields, name));
  }
}

TEST_F(StartupTest, MonochromeScreenChangesOnlyTheDisplayColours) {
  struct Case {
    uint8_t mode;
    bool mono;
    uint8_t colours[3];
  };
  const std::vector<Case> cases = {{3, false, {0, 4, 15}}, {7, true, {0, 0, 15}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    Fresh();
    WriteRemoteNode();
    platform::SetTextMode(c.mode);
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(MonoScreen, c.mono);
    EXPECT_EQ(SavedVideoMode, c.mode);
    EXPECT_EQ(DisplayColour1, c.colours[0]);
    EXPECT_EQ(DisplayColour2, c.colours[1]);
    EXPECT_EQ(DisplayColour3, c.colours[2]);
    EXPECT_FALSE(LocalMode);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"open", "status", "lines DTR RTS"}));
  }
}

void SwitchToForty() {
  platform::SetTextMode(1);
  platform::SetTextAttr(0x4E);
}
void ChangeColourOnly() { platform::SetTextAttr(0x4E); }
void SwitchToColour() {
  platform::SetTextMode(3);
  platform::SetTextAttr(0x4E);
}

TEST_F(StartupTest, ExitRestoresTheSavedModeAndColour) {
  struct Case {
    uint8_t startMode;
    void (*program)();
  };
  const std::vector<Case> cases = {{3, SwitchToForty}, {3, ChangeColourOnly}, {7, SwitchToColour}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.startMode));
    Fresh();
    platform::SetTextMode(c.startMode);
    platform::SetTextAttr(0x1F);
    afterStartup = c.program;
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(platform::VideoMode(), c.startMode);
    EXPECT_EQ(SavedTextAttr, 0x1F);
    EXPECT_EQ(platform::TextAttr(), 0x1F);
    EXPECT_EQ(later.attr, 0x1F);  // restored before the later steps run
    EXPECT_EQ(platform::GetFileMode(), platform::kAccessReadWrite);
  }
}

void ColourAndText() {
  platform::SetTextAttr(0x4E);
  platform::WriteStdOutLine("kept", 4);
}

TEST_F(StartupTest, ScreenLeftInItsModeIsNotSwitchedAgain) {
  // A mode switch clears the screen, so it is made only when the mode
  // differs: what the program showed last stays for the sysop to read.
  platform::SetTextMode(3);
  afterStartup = ColourAndText;
  EXPECT_EQ(Run({}), 0);
  EXPECT_TRUE(ScreenShows("kept"));
  EXPECT_EQ(platform::TextAttr(), SavedTextAttr);
}

void BreakRecordAndScreen() {
  chmod(recordPath.c_str(), 0444);
  SwitchToForty();
}

TEST_F(StartupTest, FailedWriteBackSkipsTheRestOfTheExitProcedure) {
  WriteRemoteNode();
  afterStartup = BreakRecordAndScreen;
  EXPECT_EQ(Run({"-L"}), 103);
  EXPECT_EQ(platform::VideoMode(), 1);
  EXPECT_EQ(platform::TextAttr(), 0x4E);
  // The sharing mode of the read is still in force.
  EXPECT_EQ(platform::GetFileMode(), platform::kAccessReadWrite | platform::kShareDenyWrite);
  // The chain still goes on with the steps after the kit's.
  EXPECT_TRUE(later.ran);
}

TEST_F(StartupTest, HelpAndCommandLineErrorEndBeforeTheFilesAreRead) {
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  const std::vector<Case> cases = {{{"-?"}, 0}, {{"-N12"}, 2}, {{"X"}, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Fresh();
    WriteRemoteNode();
    EXPECT_EQ(Run(c.args), c.code);
    EXPECT_FALSE(NodeRecordRead);
    EXPECT_TRUE(fake.calls.empty());
    // Nothing is written back, and the exit chain ran on past the kit's step.
    EXPECT_TRUE(later.ran);
    EXPECT_EQ(later.recordSize, 2000u);
  }
}

void FailAtRunTime() { platform::RunError(201); }

TEST_F(StartupTest, RunTimeErrorIsReportedThenTheFilesAreWrittenBack) {
  WriteRemoteNode();
  afterStartup = FailAtRunTime;
  EXPECT_EQ(Run({"-L"}), 0);
  EXPECT_TRUE(ScreenShows("  GANTRY has intercepted a run-time error!"));
  EXPECT_EQ(later.recordSize, kRecordSize);
  EXPECT_EQ(platform::GetErrorAddress(), 0u);
}

}  // namespace
