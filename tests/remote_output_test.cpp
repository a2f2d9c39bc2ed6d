// The output path's remote side: the carrier lost at every byte of the ANSI
// probe (a lost caller, whatever input waits), a port that takes nothing for
// a minute, and the probe against a caller on the emulated UART.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/base/session_state.h"
#include "kit/comm/driver_table.h"
#include "kit/comm/port_record.h"
#include "kit/comm/port_slots.h"
#include "kit/console/local_console.h"
#include "kit/output/byte_output.h"
#include "kit/output/output_path.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_screen.h"
#include "platform/host/host_serial.h"
#include "support/fake_port.h"
#include "support/kit_run.h"
#include "support/machine_fixture.h"
#include "support/session_reset.h"

namespace {

// The caller's line: the fake port takes every byte and hangs up once
// `carrierFor` bytes have reached it; `stalled` takes no byte at all; a byte
// waiting (a reply, or the modem's text after a hang-up) stays there.
fake_port::Line& line = fake_port::Current();

void RemoteSession(bool carrierCheck) {
  fake_port::InstallDriver();
  LocalMode = false;
  AnsiOn = true;
  CarrierCheck = carrierCheck;
  QuietMode = false;
}

bool probeReturned = false;
void ProbeThenALine() {
  RemoteSession(true);
  DetectAnsi();
  probeReturned = true;
  SendLine(View("after"));
}

void OneByteChecked() {
  RemoteSession(true);
  SendByte('x');
}
void OneByteUnchecked() {
  RemoteSession(false);
  SendByte('x');
}

class RemoteOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_fixture::FreshMachine(machine_fixture::kJanuary1997Noon);
    platform::host::ScreenReset();
    session_reset::ResetSessionState();
    AnsiReset();
    line = fake_port::Line{};
    line.inputStays = true;
  }
  void TearDown() override {
    fake_port::Remove();
    platform::host::ResetMachine();
  }
  static bool ScreenShows(const std::string& text) {
    for (const std::string& row : ScreenRows())
      if (row.find(text) != std::string::npos) return true;
    return false;
  }
};

// The probe is four texts: space and 254, ESC[6n, and both again.
const std::string kProbe = std::string(" \xFE") + "\x1b[6n";
const std::string kWholeProbe = kProbe + kProbe;

// The carrier is tested before each text, so a hang-up shows at the start of
// the text after it; one during the last text, after the probe's wait.
// Whatever waits then (the modem's own "NO CARRIER", say) is no reply.
struct HangUp {
  size_t hangUpAfter;
  size_t bytesSent;
  bool replied;  // a received byte waits when the carrier goes
};
void PrintTo(const HangUp& c, std::ostream* out) {
  *out << "hang-up after " << c.hangUpAfter << " bytes" << (c.replied ? ", input waiting" : "");
}
std::vector<HangUp> HangUpCases() {
  const std::pair<size_t, size_t> points[] = {
      {0, 0}, {1, 2}, {2, 2},  {3, 6},   {4, 6},   {5, 6},   {6, 6},
      {7, 8}, {8, 8}, {9, 12}, {10, 12}, {11, 12}, {12, 12},
  };
  std::vector<HangUp> cases;
  for (bool replied : {false, true})
    for (const auto& p : points) cases.push_back({p.first, p.second, replied});
  return cases;
}
class ACarrierLost : public RemoteOutputTest, public ::testing::WithParamInterface<HangUp> {};

TEST_P(ACarrierLost, AtAnyByteOfTheProbeEndsTheSessionInTheProbe) {
  probeReturned = false;
  line.carrierFor = GetParam().hangUpAfter;
  line.charsWaiting = GetParam().replied ? 1 : 0;
  EXPECT_EQ(RunKit(ProbeThenALine, {}), 99);
  EXPECT_FALSE(probeReturned);
  EXPECT_EQ(line.sent, kWholeProbe.substr(0, GetParam().bytesSent));
  EXPECT_TRUE(ScreenShows("No carrier..."));
}
INSTANTIATE_TEST_SUITE_P(RemoteOutputTest, ACarrierLost, ::testing::ValuesIn(HangUpCases()));

TEST_F(RemoteOutputTest, WithTheCallerThereAllAlongTheLineAfterTheProbeGoesOut) {
  EXPECT_EQ(RunKit(ProbeThenALine, {}), 0);
  EXPECT_EQ(line.sent, kWholeProbe + "after\r\n");
}

struct OneByteProgram {
  const char* name;
  void (*program)();
};
void PrintTo(const OneByteProgram& c, std::ostream* out) { *out << c.name; }
const OneByteProgram kOneByteSenders[] = {{"carrier checked", OneByteChecked},
                                          {"carrier unchecked", OneByteUnchecked}};
class APortThatTakesNothing : public RemoteOutputTest,
                              public ::testing::WithParamInterface<OneByteProgram> {};

TEST_P(APortThatTakesNothing, ForAMinuteIsALostCaller) {
  line.stalled = true;
  EXPECT_EQ(RunKit(GetParam().program, {}), 99);
  EXPECT_TRUE(ScreenShows("No carrier..."));
  EXPECT_EQ(line.sent, "");
  // A minute of the fixed clock passed, not much more.
  EXPECT_GE(platform::host::VirtualMilliseconds(), 60000u);
  EXPECT_LT(platform::host::VirtualMilliseconds(), 61000u);
}
INSTANTIATE_TEST_SUITE_P(RemoteOutputTest, APortThatTakesNothing, ::testing::ValuesIn(kOneByteSenders));

bool RoomAfter59Seconds(PortRecord*) { return platform::host::VirtualMilliseconds() >= 59000; }
void OneByteToASlowPort() {
  RemoteSession(false);
  ActiveDriver.TransmitReady = RoomAfter59Seconds;
  SendByte('y');
}

TEST_F(RemoteOutputTest, APortThatDrainsJustWithinTheMinuteIsWaitedFor) {
  EXPECT_EQ(RunKit(OneByteToASlowPort, {}), 0);
  EXPECT_EQ(line.sent, "y");
  EXPECT_GE(platform::host::VirtualMilliseconds(), 59000u);
  EXPECT_FALSE(ScreenShows("No carrier..."));
}

// The probe against a caller on the emulated UART.
void ProbeOnTheUart() {
  InstallUartDriver();
  OpenPort(KitPort, 0, 5000, 5000);
  ActiveDriver.SetLine(KitPort, 2400, 0, 8, 1);
  LocalMode = false;
  AnsiOn = true;
  CarrierCheck = true;
  bool answered = DetectAnsi();
  SendLine(View(answered ? "GR" : "NG"));
  ActiveDriver.ClosePort(KitPort);
}

struct CallerOnTheUart {
  const char* name;
  const char* reply;
  const char* verdict;
};
void PrintTo(const CallerOnTheUart& c, std::ostream* out) { *out << c.name; }
const CallerOnTheUart kCallersOnTheUart[] = {{"cursor report", "\x1b[12;40R", "GR"}, {"silence", "", "NG"}};
class TheProbeOnTheUart : public RemoteOutputTest, public ::testing::WithParamInterface<CallerOnTheUart> {};

TEST_P(TheProbeOnTheUart, HearsACursorReport) {
  const CallerOnTheUart& c = GetParam();
  EmptyPortSlots();
  platform::host::TestPeer* peer =
      platform::host::AddUartWithTestPeer(platform::host::UartModel::Uart16550A, 0x3F8, 4);
  platform::host::PeerSetLine(peer, platform::host::ModemLine::Dcd, true);
  platform::host::PeerInject(peer, std::string(c.reply));
  EXPECT_EQ(RunKit(ProbeOnTheUart, {}), 0);
  std::string sent = platform::host::PeerTakeSentText(peer);
  EXPECT_EQ(sent, kWholeProbe + c.verdict + "\r\n");
}
INSTANTIATE_TEST_SUITE_P(RemoteOutputTest, TheProbeOnTheUart, ::testing::ValuesIn(kCallersOnTheUart));

}  // namespace
