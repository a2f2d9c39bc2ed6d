// Port start-up with the real drivers against the emulated UART and FOSSIL:
// the FIFO step, the modem record, the lines raised and left up after the
// end, and the two ways start-up ends a session.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/comm/driver_table.h"
#include "kit/comm/modem_record.h"
#include "kit/comm/port_record.h"
#include "kit/output/output_path.h"
#include "kit/session/startup.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_screen.h"
#include "platform/host/host_serial.h"
#include "platform/machine.h"
#include "support/fixtures.h"
#include "support/kit_run.h"
#include "support/machine_fixture.h"
#include "support/session_reset.h"

namespace {

using platform::host::ModemLine;
using platform::host::UartModel;

// What the program saw once start-up was done.
struct Seen {
  bool started = false;
  uint8_t fifoBits = 0;  // interrupt identification bits 7-6 of COM1
  // True only if start-up made a modem record and tied it to the port that is open, not merely if
  // a record exists.
  bool modemRecord = false;
  std::string prefix;
  uint16_t options = 0;
};
// Program takes no arguments and returns nothing, so its findings reach the tests through this
// global. SetUp clears it, or a session that ended early would show the values of the test before.
Seen seen;

// The body RunKit runs as the door. When KitStartup ends the session, control never comes back
// here, so seen.started stays false; the failure tests rely on that.
void Program() {
  KitInit();
  KitStartup();
  seen.started = true;
  // Read while the port is still open, because the close puts the FIFO back as it was found.
  seen.fifoBits = static_cast<uint8_t>(platform::InPort(0x3FA) & 0xC0);
  seen.modemRecord = KitModem != nullptr && KitModem->Port == KitPort;
  if (KitModem != nullptr) seen.prefix.assign(KitModem->Prefix.chars, KitModem->Prefix.length);
  if (KitPort != nullptr) seen.options = KitPort->Options;
}

class PortStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_fixture::FreshMachine(machine_fixture::kJanuary1997Noon);
    // The host directory behind C:\BBS: GANTRY_DRIVE_C maps the drive to bbs.dir, and Run passes
    // C:\BBS as the home directory. The node files are written here too.
    std::filesystem::create_directory(bbs.Path("BBS"));
    setenv("GANTRY_DRIVE_C", bbs.dir.c_str(), 1);
    session_reset::ResetSessionState();
    platform::host::ScreenReset();
    // These globals outlive a test. Program checks them for null, so a pointer left from an
    // earlier run would pass for a result of this one.
    KitPort = nullptr;
    KitModem = nullptr;
    seen = Seen{};
  }
  void TearDown() override {
    unsetenv("GANTRY_DRIVE_C");
    platform::host::ResetMachine();
  }

  void WriteRemoteNode(uint8_t commDriver, uint16_t portNumber = 0) {
    records::RecordBytes caller = fixtures::DefaultRemoteNodeRecord(0);
    ASSERT_TRUE(bbs.WriteFile("BBS/PCEDOOR.DA0", caller.bytes));
    records::RecordBytes config = fixtures::DefaultNodeConfig();
    ASSERT_TRUE(records::SetField(config, records::kNodeConfigFields, "PortNumber", portNumber));
    ASSERT_TRUE(records::SetField(config, records::kNodeConfigFields, "CommDriver", commDriver));
    ASSERT_TRUE(bbs.WriteFile("BBS/EXPRESS.CF0", config.bytes));
  }
  // Base 3F8h and IRQ 4 fix the numbers used in the tests: 3FAh is base + 2, 3FCh is base + 4, the
  // vector is 08h + 4 = 0Ch and the mask bit is 1 << 4 = 10h.
  platform::host::TestPeer* CallerOnCom1(UartModel model, bool carrier = true) {
    platform::host::TestPeer* peer = platform::host::AddUartWithTestPeer(model, 0x3F8, 4);
    platform::host::PeerSetLine(peer, ModemLine::Dcd, carrier);
    platform::host::PeerSetLine(peer, ModemLine::Cts, true);
    platform::host::PeerSetLine(peer, ModemLine::Dsr, true);
    return peer;
  }
  int Run(const std::vector<std::string>& args = {}) { return RunKit(Program, args, {"PCEXPRESS=C:\\BBS"}); }
  // A row must equal the text in full; a longer row that contains it does not count.
  bool ScreenShows(const std::string& line) {
    for (const std::string& row : ScreenRows())
      if (row == line) return true;
    return false;
  }

  fixtures::TempBbs bbs;
};

struct FifoCase {
  UartModel model;
  uint8_t commDriver;
  uint8_t fifoBits;
  const char* name;
};
// GoogleTest finds this by its name and prints the case's label in place of the raw bytes of the
// struct.
void PrintTo(const FifoCase& c, std::ostream* out) { *out << c.name; }
// The first two rows differ only in the driver, and the last two differ from the first only in the
// chip, so each condition is tried alone.
const FifoCase kFifoCases[] = {
    {UartModel::Uart16550A, 1, 0xC0, "16550A, driver 1"},
    {UartModel::Uart16550A, 0, 0x00, "16550A, the driver of the initialisation"},
    {UartModel::Uart16550, 1, 0x00, "16550, driver 1"},
    {UartModel::Uart16450, 1, 0x00, "16450, driver 1"},
};
class TheFifo : public PortStartupTest, public ::testing::WithParamInterface<FifoCase> {};

TEST_P(TheFifo, IsSwitchedOnOnlyForA16550AWhenStartUpInstalledTheUartDriver) {
  const FifoCase& c = GetParam();
  WriteRemoteNode(c.commDriver);
  CallerOnCom1(c.model);
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(seen.started);
  EXPECT_EQ(seen.fifoBits, c.fifoBits);
}
INSTANTIATE_TEST_SUITE_P(PortStartupTest, TheFifo, ::testing::ValuesIn(kFifoCases));

TEST_F(PortStartupTest, TheLinesGoUpAndStayUpAfterTheEnd) {
  WriteRemoteNode(1);
  platform::host::TestPeer* peer = CallerOnCom1(UartModel::Uart16550A);
  // Bit 0 is DTR and bit 1 is RTS. It has to be written before the run, since the close restores
  // what the opening found.
  platform::OutPort(0x3FC, 0x03);  // the BBS answered the call with DTR and RTS up
  EXPECT_EQ(Run(), 0);
  ASSERT_TRUE(seen.started);
  EXPECT_TRUE(seen.modemRecord);
  EXPECT_EQ(seen.prefix, "AT");
  // The mask takes bits 4 and 5 together, so the check also fails if bit 5 is set: 0x0030 is not
  // 0x0010.
  EXPECT_EQ(seen.options & 0x0030, 0x0010);  // restore at close, do not drop the lines
  // Closed at the end: the UART, its vector and mask as the BBS left them, so
  // the caller's line is up.
  EXPECT_TRUE(platform::host::PeerOutputs(peer).dtr);
  EXPECT_TRUE(platform::host::PeerOutputs(peer).rts);
  EXPECT_EQ(platform::GetVector(0x0C), platform::host::DefaultVector(0x0C));
  // A set bit means masked, so IRQ 4 is shut off again after the run.
  EXPECT_EQ(platform::InPort(0x21) & 0x10, 0x10);
  EXPECT_EQ(platform::InPort(0x3FA) & 0xC0, 0x00);  // the FIFO as it was found
}

TEST_F(PortStartupTest, PortNumberNineOpensPortZero) {
  WriteRemoteNode(1, 9);
  // The only port on this machine is COM1, so a session that starts must have opened port 0.
  CallerOnCom1(UartModel::Uart16550A);
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(seen.started);
}

TEST_F(PortStartupTest, NoCarrierEndsWith99) {
  WriteRemoteNode(1);
  CallerOnCom1(UartModel::Uart16550A, false);
  EXPECT_EQ(Run(), 99);
  EXPECT_FALSE(seen.started);
  EXPECT_TRUE(ScreenShows("No carrier..."));
}

TEST_F(PortStartupTest, NoCarrierWithTheCheckOffStartsTheSession) {
  WriteRemoteNode(1);
  CallerOnCom1(UartModel::Uart16550A, false);
  // The set-up is that of the test above; the switch alone turns exit code 99 into a started
  // session.
  EXPECT_EQ(Run({"-C"}), 0);
  EXPECT_TRUE(seen.started);
}

// With carrier checking off the line may have no carrier line at all (a
// null modem): the last output still reaches the caller at the close.
void ProgramThatSays() {
  KitInit();
  KitStartup();
  SendLine(std::string(200, 'x').c_str());
  SendLine("Goodbye.");
}

TEST_F(PortStartupTest, WithTheCheckOffTheLastOutputLeavesWithoutCarrier) {
  WriteRemoteNode(1);
  platform::host::TestPeer* peer = CallerOnCom1(UartModel::Uart16550A, false);
  // The port as the BBS leaves it: 38400 bit/s (divisor 3), 8N1.
  platform::OutPort(0x3FB, 0x80);
  platform::OutPort(0x3F8, 3);
  platform::OutPort(0x3F9, 0);
  platform::OutPort(0x3FB, 0x03);
  EXPECT_EQ(RunKit(ProgramThatSays, {"-C"}, {"PCEXPRESS=C:\\BBS"}), 0);
  EXPECT_EQ(platform::host::PeerTakeSentText(peer), std::string(200, 'x') + "\r\nGoodbye.\r\n");
}

TEST_F(PortStartupTest, AFossilNodeWithTheFossil) {
  WriteRemoteNode(3);
  platform::host::TestPeer* peer = platform::host::AttachFossilTestPeer(0);
  platform::host::PeerSetLine(peer, ModemLine::Dcd, true);
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(seen.started);
  EXPECT_TRUE(seen.modemRecord);
  // Of the top four bits, 15 and 13 must be set and 14 and 12 clear.
  EXPECT_EQ(seen.options & 0xF000, 0xA000);
}

TEST_F(PortStartupTest, AFossilNodeWithoutTheFossil) {
  WriteRemoteNode(3);
  // Unlike a missing carrier, a port that fails to open ends with exit code 0, so only the flag
  // and the screen text show the failure.
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(seen.started);
  EXPECT_TRUE(ScreenShows("Failed to open port: 2950"));
}

}  // namespace
