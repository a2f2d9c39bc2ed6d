// The converters' lines for a session with a caller on line. The built
// programs cannot open a port until the serial drivers exist, so these cases
// run each converter's writer in this process, on node images of the test's
// choosing and the fake port driver, as it runs after a remote start-up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/base/session_state.h"
#include "kit/session/node_files.h"
#include "platform/host/host_screen.h"
#include "platform/runtime.h"
#include "programs/dropinfo/dorinfo_def.h"
#include "programs/dropshim/door_sys.h"
#include "support/fake_port.h"
#include "support/fixtures.h"
#include "support/kit_run.h"
#include "support/session_reset.h"

namespace {

void WriteDoorSysThenHalt() {
  WriteDoorSys();
  platform::Halt(0);
}
void WriteDorinfoDefThenHalt() {
  WriteDorinfoDef();
  platform::Halt(0);
}

std::vector<std::string> Lines(const std::vector<uint8_t>& bytes) { return fixtures::DropfileLines(bytes); }

class RemoteDropfilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(chdir(door.dir.c_str()), 0);
    session_reset::ResetSessionState();
    platform::host::ScreenReset();
    // The ANSI probe waits on the clock; a fixed clock makes that wait virtual.
    platform::host::SetFixedClock(1997, 1, 5, 21, 14, 5, 0);
    line = &fake_port::Install();
    caller = fixtures::DefaultRemoteNodeRecord(1);
    config = fixtures::DefaultNodeConfig();
  }
  void TearDown() override {
    fake_port::Remove();
    platform::host::UseRealClock();
    (void)chdir("/");
  }

  // The session as start-up leaves it for a caller on line.
  void StartRemote() {
    std::memcpy(NodeRecord.Bytes, caller.bytes.data(), sizeof NodeRecord.Bytes);
    std::memcpy(NodeConfig.Bytes, config.bytes.data(), sizeof NodeConfig.Bytes);
    NodeRecordRead = true;
    NodeConfigRead = true;
    LocalMode = false;
    CarrierCheck = true;
    AnsiOn = NodeRecord.AnsiEnabled();
    MinutesLeft = NodeRecord.TimeLeft();
  }

  void SetCaller(const char* field, int64_t value) {
    ASSERT_TRUE(records::SetField(caller, records::kNodeRecordFields, field, value));
  }
  void SetConfig(const char* field, int64_t value) {
    ASSERT_TRUE(records::SetField(config, records::kNodeConfigFields, field, value));
  }

  fixtures::TempBbs door;
  fake_port::Line* line = nullptr;
  records::RecordBytes caller;
  records::RecordBytes config;
};

TEST_F(RemoteDropfilesTest, DoorSysNamesTheCallersComPortAndProbesTheCaller) {
  struct Case {
    int charsWaiting;  // the caller's terminal answered the probe
    const char* graphics;
  };
  const std::vector<Case> cases = {{1, "GR"}, {0, "NG"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.graphics);
    line = &fake_port::Install();
    line->charsWaiting = c.charsWaiting;
    SetCaller("ComPortNumber", 2);
    SetConfig("PortNumber", 5);
    SetConfig("PortSpeed", 144);
    StartRemote();
    EXPECT_EQ(RunKit(WriteDoorSysThenHalt, {}), 0);

    std::vector<std::string> lines = Lines(door.ReadFile("DOOR.SYS"));
    ASSERT_EQ(lines.size(), 52u);
    EXPECT_EQ(lines[0], "COM2:");  // the caller's port of the node record, not PortNumber
    EXPECT_EQ(lines[1], "14400");
    EXPECT_EQ(lines[19], c.graphics);
    // The probe went to the caller, not to the console's ANSI driver.
    EXPECT_NE(line->sent.find("\x1b[6n"), std::string::npos);
  }
}

TEST_F(RemoteDropfilesTest, CarrierLostDuringTheAnsiProbeEndsWith99AndLeavesNoDoorSys) {
  line->carrier = false;
  StartRemote();
  EXPECT_EQ(RunKit(WriteDoorSysThenHalt, {}), 99);
  EXPECT_EQ(platform::host::ScreenRowText(1), "No carrier...");
  // A door must not start on the lines written before the probe.
  EXPECT_FALSE(door.Exists("DOOR.SYS"));
}

// Readers of DORINFO.DEF take COM0 for a local session and COM1 for the
// first serial port, and set their port from the speed in bits per second;
// PortNumber counts from 0 and PortSpeed is kept in hundreds of bits.
TEST_F(RemoteDropfilesTest, DorinfoDefNamesTheConfiguredPortFromOneAndItsSpeedInBits) {
  struct Case {
    uint16_t portNumber;
    uint16_t portSpeed;
    const char* port;
    const char* speed;
  };
  const std::vector<Case> cases = {
      {0, 288, "COM1", "28800 BAUD-R,N,8,1"},
      {1, 144, "COM2", "14400 BAUD-R,N,8,1"},
      {3, 1152, "COM4", "115200 BAUD-R,N,8,1"},
      {65535, 65535, "COM65536", "6553500 BAUD-R,N,8,1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    line = &fake_port::Install();
    SetCaller("ComPortNumber", 3);
    SetConfig("PortNumber", c.portNumber);
    SetConfig("PortSpeed", c.portSpeed);
    StartRemote();
    EXPECT_EQ(RunKit(WriteDorinfoDefThenHalt, {}), 0);

    std::vector<std::string> lines = Lines(door.ReadFile("DORINFO.DEF"));
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[3], c.port);
    EXPECT_EQ(lines[4], c.speed);
    // DORINFO.DEF takes its graphics line from AnsiOn and sends nothing.
    EXPECT_EQ(lines[9], "1");
    EXPECT_EQ(line->sent, "");
  }
}

}  // namespace
