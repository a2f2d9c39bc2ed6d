// The UART interrupt service, the rings and flow control, against the
// emulated UARTs and a test peer on the line.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "kit/comm/driver_table.h"
#include "kit/comm/port_record.h"
#include "kit/comm/uart_driver.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_serial.h"
#include "support/line_timing.h"
#include "support/serial_fixture.h"

namespace {

using platform::host::ModemLine;
using platform::host::UartModel;

// One character at 115200 bit/s, 8N1.
const uint64_t kCharMicroseconds = kChar115200;
// Characters of time after the last one arrives: a FIFO below its trigger
// level hands its last characters over after four character times.
const uint64_t kSettle = 6;

class UartServiceTest : public SerialFixture {
 protected:
  // A UART of `model` on COM1 with a test peer, opened with the given ring
  // sizes at 115200 bit/s 8N1.
  void Open(UartModel model, uint16_t inSize = 5000, uint16_t outSize = 5000) {
    peer = platform::host::AddUartWithTestPeer(model, 0x3F8, 4);
    ASSERT_NE(peer, nullptr);
    OpenPort(port, 0, inSize, outSize);
    ASSERT_NE(port, nullptr) << GetCommResult();
    ActiveDriver.SetLine(port, 115200, 0, 8, 1);
  }
  void Arrive(const std::string& text) {
    platform::host::PeerInject(peer, text);
    RunFor((text.size() + kSettle) * kCharMicroseconds);
  }
  void Arrive(const std::vector<uint8_t>& bytes) {
    platform::host::PeerInject(peer, bytes);
    RunFor((bytes.size() + kSettle) * kCharMicroseconds);
  }
  std::string Read(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
      uint8_t ch = 0;
      ActiveDriver.GetChar(port, ch);
      text.push_back(static_cast<char>(ch));
    }
    return text;
  }
  void Send(const std::string& text) {
    for (char ch : text) ActiveDriver.PutChar(port, static_cast<uint8_t>(ch));
  }
  std::string Sent() {
    RunFor(20 * kCharMicroseconds);
    return platform::host::PeerTakeSentText(peer);
  }
  static std::string Filler(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text.push_back(static_cast<char>('A' + i % 26));
    return text;
  }

  platform::host::TestPeer* peer = nullptr;
};

struct UartOnTheLine {
  UartModel model;
  bool fifo;
  const char* name;
};
void PrintTo(const UartOnTheLine& c, std::ostream* out) { *out << c.name; }
const UartOnTheLine kEveryModel[] = {
    {UartModel::Uart8250B, false, "8250B"},
    {UartModel::Uart16450, false, "16450"},
    {UartModel::Uart16550A, false, "16550A, FIFO off"},
    {UartModel::Uart16550A, true, "16550A, FIFO on"},
};
class EveryModel : public UartServiceTest, public ::testing::WithParamInterface<UartOnTheLine> {};

TEST_P(EveryModel, MovesCharactersBothWays) {
  const UartOnTheLine& c = GetParam();
  std::string text;
  for (int i = 0; i < 300; ++i) text.push_back(static_cast<char>(32 + i % 90));
  Open(c.model);
  if (c.fifo) SetFifo(0x3F8, true, 8);
  Arrive(text);
  EXPECT_EQ(port->InCount, text.size());
  EXPECT_EQ(Read(text.size()), text);
  EXPECT_FALSE(ActiveDriver.CharReady(port));
  Send(text);
  RunFor(text.size() * kCharMicroseconds);
  EXPECT_EQ(Sent(), text);
  EXPECT_EQ(port->OutCount, 0);
  EXPECT_EQ(port->Overflows, 0);
}
INSTANTIATE_TEST_SUITE_P(UartServiceTest, EveryModel, ::testing::ValuesIn(kEveryModel));

TEST_F(UartServiceTest, AnEmptyRingGivesFFAnd2922) {
  Open(UartModel::Uart16550A);
  uint8_t ch = 0;
  ActiveDriver.GetChar(port, ch);
  EXPECT_EQ(ch, 0xFF);
  EXPECT_EQ(GetCommResult(), 2922);
}

TEST_F(UartServiceTest, AFullReceiveRingLosesTheNewestAndReports12921Once) {
  Open(UartModel::Uart16550A, 10);
  Arrive("0123456789X");
  EXPECT_EQ(port->InCount, 10);
  EXPECT_EQ(port->Overflows, 1);
  uint8_t ch = 0;
  ActiveDriver.GetChar(port, ch);
  EXPECT_EQ(ch, '0');
  EXPECT_EQ(GetCommResult(), 12921);
  ActiveDriver.GetChar(port, ch);
  EXPECT_EQ(ch, '1');
  EXPECT_EQ(GetCommResult(), 0);
  EXPECT_EQ(Read(8), "23456789");
}

TEST_F(UartServiceTest, PeekCharCountsFromTheOldestAcrossTheWrap) {
  Open(UartModel::Uart16550A, 10);
  Arrive("abcdefg");
  EXPECT_EQ(Read(5), "abcde");
  Arrive("hijklm");  // the ring wraps after "j"
  ASSERT_EQ(port->InCount, 8);
  const std::string waiting = "fghijklm";
  for (uint16_t n = 1; n <= 8; ++n) {
    uint8_t ch = 0;
    ActiveDriver.PeekChar(port, ch, n);
    EXPECT_EQ(ch, waiting[n - 1]) << n;
    EXPECT_EQ(GetCommResult(), 0) << n;
  }
  uint8_t ch = 0;
  ActiveDriver.PeekChar(port, ch, 9);
  EXPECT_EQ(ch, 0xFF);
  EXPECT_EQ(GetCommResult(), 2922);
  EXPECT_EQ(port->InCount, 8);  // nothing taken
}

TEST_F(UartServiceTest, LineErrorsAreReportedOnceByGetChar) {
  Open(UartModel::Uart8250B);
  platform::host::PeerInjectBreak(peer);
  RunFor(3 * kCharMicroseconds);
  EXPECT_EQ(port->BreakSeen, 1);
  uint8_t ch = 1;
  ActiveDriver.GetChar(port, ch);
  EXPECT_EQ(ch, 0);
  EXPECT_EQ(GetCommResult(), 12903);  // a break comes with a framing error

  // Three characters while the service cannot run: the UART without FIFO
  // overruns.
  uint16_t flags = platform::DisableInterrupts();
  platform::host::PeerInject(peer, "xyz");
  RunFor(5 * kCharMicroseconds);
  platform::RestoreFlags(flags);
  ActiveDriver.GetChar(port, ch);
  EXPECT_EQ(GetCommResult(), 12901);
  ActiveDriver.GetChar(port, ch);
  EXPECT_NE(GetCommResult(), 12901);
}

TEST_F(UartServiceTest, XoffAtTheStopLevelAndXonBelowTheResumeLevel) {
  Open(UartModel::Uart16550A);
  SetFifo(0x3F8, true, 8);
  ActiveDriver.SetSoftwareFlow(port, true, 4000, 1000, 1);
  Arrive(Filler(4000));
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(ActiveDriver.SoftwareFlowState(port), 1);
  Arrive("!");  // arrives with 4000 waiting
  EXPECT_EQ(Sent(), "\x13");
  EXPECT_EQ(ActiveDriver.SoftwareFlowState(port), 3);
  Arrive("??");  // still held: no second XOFF
  EXPECT_EQ(Sent(), "");

  Read(4003 - 1000);  // 1000 left
  EXPECT_EQ(Sent(), "");
  Read(1);  // 999 left
  EXPECT_EQ(Sent(), "\x11");
  EXPECT_EQ(ActiveDriver.SoftwareFlowState(port), 1);
  Read(10);
  EXPECT_EQ(Sent(), "");
}

TEST_F(UartServiceTest, AReceivedXoffHoldsOutputUntilXon) {
  Open(UartModel::Uart16550A);
  ActiveDriver.SetSoftwareFlow(port, true, 0, 0, 2);
  Arrive("\x13");
  EXPECT_FALSE(ActiveDriver.CharReady(port));  // not stored
  EXPECT_EQ(ActiveDriver.SoftwareFlowState(port), 2);
  Send("held");
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(port->OutCount, 4);
  Arrive("\x11");
  EXPECT_EQ(Sent(), "held");
  EXPECT_FALSE(ActiveDriver.CharReady(port));

  // SetFlowChars with resume lets held output go as well.
  Arrive("\x13");
  Send("more");
  EXPECT_EQ(Sent(), "");
  ActiveDriver.SetFlowChars(port, 0x11, 0x11, true);
  EXPECT_EQ(Sent(), "more");
  EXPECT_EQ(port->XonChar, 0x11);
  EXPECT_EQ(port->XoffChar, 0x13);  // equal characters change nothing
  ActiveDriver.SetFlowChars(port, 'G', 'S', false);
  Arrive("S");
  Send("x");
  EXPECT_EQ(Sent(), "");
  Arrive("G");
  EXPECT_EQ(Sent(), "x");
}

struct CtsGate {
  const char* name;
  uint16_t options;
  bool ctsThatHolds;
};
void PrintTo(const CtsGate& c, std::ostream* out) { *out << c.name; }
const CtsGate kCtsGates[] = {{"options 8, CTS low holds", 8, false},
                             {"options 136, CTS high holds", 8 + 128, true}};
class Cts : public UartServiceTest, public ::testing::WithParamInterface<CtsGate> {};

TEST_P(Cts, GatesOutputAtTheLevelTheOptionsName) {
  const CtsGate& c = GetParam();
  Open(UartModel::Uart16550A);
  platform::host::PeerSetLine(peer, ModemLine::Cts, c.ctsThatHolds);
  RunFor(kCharMicroseconds);
  ActiveDriver.SetHardwareFlow(port, true, 0, 0, c.options);
  EXPECT_EQ(GetCommResult(), 0);
  Send("gated");
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(ActiveDriver.HardwareFlowState(port), 2);
  platform::host::PeerSetLine(peer, ModemLine::Cts, !c.ctsThatHolds);
  EXPECT_EQ(Sent(), "gated");
  EXPECT_EQ(ActiveDriver.HardwareFlowState(port), 1);
}
INSTANTIATE_TEST_SUITE_P(UartServiceTest, Cts, ::testing::ValuesIn(kCtsGates));

TEST_F(UartServiceTest, RtsHoldsTheRemoteAtTheStopLevel) {
  Open(UartModel::Uart16550A, 100);
  ActiveDriver.SetModemControl(port, true, true);
  ActiveDriver.SetHardwareFlow(port, true, 20, 10, 2);
  Arrive(Filler(20));
  EXPECT_TRUE(platform::host::PeerOutputs(peer).rts);
  Arrive("!");
  EXPECT_FALSE(platform::host::PeerOutputs(peer).rts);
  EXPECT_TRUE(platform::host::PeerOutputs(peer).dtr);
  EXPECT_EQ(ActiveDriver.HardwareFlowState(port), 3);
  Read(11);  // 10 left
  EXPECT_FALSE(platform::host::PeerOutputs(peer).rts);
  Read(1);
  EXPECT_TRUE(platform::host::PeerOutputs(peer).rts);
  EXPECT_EQ(ActiveDriver.HardwareFlowState(port), 1);
}

TEST_F(UartServiceTest, FlowSettingsOutOfRangeAreRefused) {
  Open(UartModel::Uart16550A, 100);
  struct Case {
    bool hardware;
    uint16_t stopAt, resumeAt, options, expected;
  } cases[] = {
      {false, 100, 10, 1, 0},    {false, 101, 10, 1, 18901}, {false, 50, 9, 1, 18901},
      {false, 50, 51, 1, 18901}, {false, 5, 5, 2, 0},        {true, 100, 100, 2, 0},
      {true, 9, 9, 1, 18901},    {true, 5, 5, 8, 0},         {true, 50, 10, 0, 18904},
  };
  for (const Case& c : cases) {
    if (c.hardware)
      ActiveDriver.SetHardwareFlow(port, true, c.stopAt, c.resumeAt, c.options);
    else
      ActiveDriver.SetSoftwareFlow(port, true, c.stopAt, c.resumeAt, c.options);
    EXPECT_EQ(GetCommResult(), c.expected)
        << c.hardware << " " << c.stopAt << "/" << c.resumeAt << " " << c.options;
  }
}

TEST_F(UartServiceTest, FlushingInputWhileHoldingTheRemoteSendsOneXon) {
  Open(UartModel::Uart16550A, 100);
  ActiveDriver.SetSoftwareFlow(port, true, 20, 10, 1);
  Arrive(Filler(25));
  EXPECT_EQ(Sent(), "\x13");
  FlushInput(port);
  EXPECT_EQ(port->InCount, 0);
  EXPECT_FALSE(ActiveDriver.CharReady(port));
  EXPECT_EQ(Sent(), "\x11");
  ActiveDriver.FlushBuffers(port, true, true);
  EXPECT_EQ(Sent(), "");
}

TEST_F(UartServiceTest, BufferStatusCountsBothRings) {
  Open(UartModel::Uart16550A, 100, 50);
  ActiveDriver.SetHardwareFlow(port, true, 0, 0, 8);  // CTS low: output waits
  Arrive("12345");
  Send("abc");
  uint16_t inFree, outFree, inUsed, outUsed;
  ActiveDriver.BufferStatus(port, inFree, outFree, inUsed, outUsed);
  EXPECT_EQ(inFree, 95);
  EXPECT_EQ(outFree, 47);
  EXPECT_EQ(inUsed, 5);
  EXPECT_EQ(outUsed, 3);
  ActiveDriver.FlushBuffers(port, false, true);
  ActiveDriver.BufferStatus(port, inFree, outFree, inUsed, outUsed);
  EXPECT_EQ(outUsed, 0);
  EXPECT_EQ(inUsed, 5);
}

TEST_F(UartServiceTest, AFullTransmitRingRefusesTheCharacter) {
  Open(UartModel::Uart16550A, 100, 10);
  ActiveDriver.SetHardwareFlow(port, true, 0, 0, 8);
  Send("0123456789");
  EXPECT_FALSE(ActiveDriver.TransmitReady(port));
  ActiveDriver.PutChar(port, 'X');
  EXPECT_EQ(GetCommResult(), 12921);
  EXPECT_EQ(port->OutCount, 10);
  platform::host::PeerSetLine(peer, ModemLine::Cts, true);
  RunFor(12 * kCharMicroseconds);
  EXPECT_EQ(Sent(), "0123456789");
  EXPECT_TRUE(ActiveDriver.TransmitReady(port));
}

TEST_F(UartServiceTest, StartTransmitWithNothingQueuedSendsNothing) {
  Open(UartModel::Uart16550A);
  ActiveDriver.StartTransmit(port);
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(port->OutCount, 0);
  Send("ok");
  EXPECT_EQ(Sent(), "ok");
}

TEST_F(UartServiceTest, ModemLineChangesAreKeptUntilRead) {
  Open(UartModel::Uart16550A);
  platform::host::PeerSetLine(peer, ModemLine::Dcd, true);
  platform::host::PeerSetLine(peer, ModemLine::Cts, true);
  RunFor(kCharMicroseconds);
  EXPECT_TRUE(CarrierDetect(port));
  EXPECT_EQ(port->ModemStatus & 0x09, 0x09);  // DCD and CTS changes, kept by CarrierDetect
  EXPECT_EQ(ReadModemStatus(port, 0x0F) & 0x99, 0x99);
  EXPECT_EQ(port->ModemStatus & 0xF0, 0);
  platform::host::PeerSetLine(peer, ModemLine::Dcd, false);
  RunFor(kCharMicroseconds);
  EXPECT_FALSE(CarrierDetect(port));
  EXPECT_EQ(port->ModemStatus & 0x08, 0x08);
}

struct CloseWithOutput {
  const char* name;
  bool carrier;
  uint16_t options;  // set on the port before the close
  bool allArrive;
};
void PrintTo(const CloseWithOutput& c, std::ostream* out) { *out << c.name; }
// A port that drains without carrier (carrier checking off: a null modem
// has no carrier line) lets its output go whatever DCD says.
const CloseWithOutput kClosesWithOutput[] = {
    {"caller there", true, 0, true},
    {"caller gone", false, 0, false},
    {"no carrier line, drained anyway", false, kDrainWithoutCarrier, true},
    {"caller there, drained without carrier too", true, kDrainWithoutCarrier, true},
};
class CloseWithQueuedOutput : public UartServiceTest,
                              public ::testing::WithParamInterface<CloseWithOutput> {};

TEST_P(CloseWithQueuedOutput, LetsItGoOutWhileTheCallerIsThere) {
  const CloseWithOutput& c = GetParam();
  Open(UartModel::Uart16550A);
  platform::host::PeerSetLine(peer, ModemLine::Dcd, c.carrier);
  ActiveDriver.SetLine(port, 2400, 0, 8, 1);
  RunFor(1000);
  const std::string text = Filler(100);
  Send(text);
  SetPortOptions(port, c.options);
  ActiveDriver.ClosePort(port);
  // Nothing more moves the line after the close has returned.
  std::string sent = platform::host::PeerTakeSentText(peer);
  EXPECT_EQ(sent == text, c.allArrive) << sent.size();
}
INSTANTIATE_TEST_SUITE_P(UartServiceTest, CloseWithQueuedOutput, ::testing::ValuesIn(kClosesWithOutput));

// A UART whose transmitter never becomes ready: every register reads 0.
struct DeadUart {
  std::vector<std::pair<uint8_t, uint8_t>> writes;  // (offset, value)
  int lineStatusReads = 0;
};
uint8_t ReadDead(void* ctx, uint16_t port) {
  if ((port & 7) == 5) ++static_cast<DeadUart*>(ctx)->lineStatusReads;
  return 0;
}
void WriteDead(void* ctx, uint16_t port, uint8_t value) {
  static_cast<DeadUart*>(ctx)->writes.push_back({static_cast<uint8_t>(port & 7), value});
}

TEST_F(UartServiceTest, ADeadTransmitterCannotHangSendBreakOrPutChar) {
  DeadUart dead;
  ASSERT_TRUE(platform::host::RegisterIoDevice(0x3F8, 8, ReadDead, WriteDead, &dead));
  OpenPort(port, 0, 100, 100);
  ASSERT_NE(port, nullptr) << GetCommResult();
  dead.writes.clear();
  dead.lineStatusReads = 0;

  ActiveDriver.SendBreak(port);
  std::vector<std::pair<uint8_t, uint8_t>> lineControl;
  for (auto& w : dead.writes)
    if (w.first == 3) lineControl.push_back(w);
  // The break went on and off again, after waiting on each of the three.
  ASSERT_EQ(lineControl.size(), 2u);
  EXPECT_EQ(lineControl[0].second & 0x40, 0x40);
  EXPECT_EQ(lineControl[1].second & 0x40, 0);
  EXPECT_GE(dead.lineStatusReads, 3);
  EXPECT_TRUE(platform::host::InterruptsEnabled());

  // A holding register that never empties takes no character: it stays
  // queued for a transmitter-empty interrupt that never comes.
  dead.writes.clear();
  ActiveDriver.PutChar(port, 'x');
  EXPECT_EQ(std::find(dead.writes.begin(), dead.writes.end(), std::make_pair(uint8_t(0), uint8_t('x'))),
            dead.writes.end());
  EXPECT_EQ(port->OutCount, 1);
  EXPECT_TRUE(platform::host::InterruptsEnabled());
  // Closed while the dead UART still exists: the close writes its registers.
  ActiveDriver.ClosePort(port);
}

// A break sent while the caller is sending: the receive interrupt is served
// through the break's waits, so a UART without a working FIFO loses nothing,
// and the output queued before and after goes out in order around the break's
// character. With interrupts off (the caller's state) the break still ends.
struct BreakCase {
  UartOnTheLine uart;
  bool interruptsOff;
};
void PrintTo(const BreakCase& c, std::ostream* out) {
  *out << c.uart.name << (c.interruptsOff ? ", interrupts off" : "");
}
const BreakCase kBreaks[] = {
    {kEveryModel[0], false}, {kEveryModel[1], false}, {kEveryModel[2], false},
    {kEveryModel[3], false}, {kEveryModel[0], true},
};
class BreakWhileReceiving : public UartServiceTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(BreakWhileReceiving, LosesNoInputAndKeepsTheOutputInOrder) {
  const BreakCase& c = GetParam();
  Open(c.uart.model);
  if (c.uart.fifo) SetFifo(0x3F8, true, 8);
  const std::string incoming = Filler(40);
  platform::host::PeerInject(peer, incoming);
  RunFor(5 * kCharMicroseconds);  // the caller is sending
  Send("abc");
  {
    uint16_t flags = c.interruptsOff ? platform::DisableInterrupts() : 0;
    ActiveDriver.SendBreak(port);
    EXPECT_EQ(platform::host::InterruptsEnabled(), !c.interruptsOff);
    if (c.interruptsOff) platform::RestoreFlags(flags);
  }
  Send("def");
  RunFor((incoming.size() + kSettle) * kCharMicroseconds);
  // "a" is on the line and "b" in the holding register when the break is
  // asked for; its character follows them, the rest of the queue after it.
  EXPECT_EQ(Sent(), std::string("ab\0cdef", 7));
  EXPECT_EQ(port->OutCount, 0);
  if (c.interruptsOff) return;  // the UART without FIFO overran meanwhile
  ASSERT_EQ(port->InCount, incoming.size());
  std::string got;
  for (size_t i = 0; i < incoming.size(); ++i) {
    uint8_t ch = 0;
    ActiveDriver.GetChar(port, ch);
    EXPECT_EQ(GetCommResult(), 0) << i;  // no overrun (12901)
    got.push_back(static_cast<char>(ch));
  }
  EXPECT_EQ(got, incoming);
  EXPECT_EQ(port->Overflows, 0);
}
INSTANTIATE_TEST_SUITE_P(UartServiceTest, BreakWhileReceiving, ::testing::ValuesIn(kBreaks));

TEST_F(UartServiceTest, AnXoffAskedForDuringABreakFollowsIt) {
  Open(UartModel::Uart8250B, 100);
  ActiveDriver.SetSoftwareFlow(port, true, 20, 10, 1);
  platform::host::PeerInject(peer, Filler(30));
  // The 21st character, which asks for the XOFF, arrives during the break:
  // "b" in the holding register, then the break's character, each about a
  // character time.
  RunFor(19 * kCharMicroseconds + kCharMicroseconds / 2);
  Send("ab");
  ActiveDriver.SendBreak(port);
  EXPECT_EQ(port->XoffSent, 1);
  EXPECT_EQ(Sent(), std::string("ab\0\x13", 4));
  RunFor(20 * kCharMicroseconds);
  EXPECT_EQ(port->InCount, 30);
  EXPECT_EQ(port->Overflows, 0);
}

// Parity, framing and overrun errors from the line reach GetChar as its
// reported code, once, and every byte is still handed out.
struct LineErrorCase {
  platform::host::LineError error;
  uint16_t reported;
};
void PrintTo(const LineErrorCase& c, std::ostream* out) { *out << "reported as " << c.reported; }
const LineErrorCase kLineErrorCases[] = {
    {platform::host::LineError::Overrun, 12901},
    {platform::host::LineError::Parity, 12902},
    {platform::host::LineError::Framing, 12903},
};
class LineErrorFromTheLine : public UartServiceTest,
                             public ::testing::WithParamInterface<std::tuple<UartModel, LineErrorCase>> {};

TEST_P(LineErrorFromTheLine, IsReportedByGetChar) {
  const UartModel model = std::get<0>(GetParam());
  const LineErrorCase& c = std::get<1>(GetParam());
  Open(model);
  if (model == UartModel::Uart16550A) SetFifo(0x3F8, true, 8);
  platform::host::PeerInject(peer, "ok");
  platform::host::PeerInjectWithError(peer, '!', c.error);
  platform::host::PeerInject(peer, "go");
  RunFor((5 + kSettle) * kCharMicroseconds);
  ASSERT_EQ(port->InCount, 5);
  std::string text;
  std::vector<uint16_t> results;
  for (int i = 0; i < 5; ++i) {
    uint8_t ch = 0;
    ActiveDriver.GetChar(port, ch);
    text.push_back(static_cast<char>(ch));
    results.push_back(GetCommResult());
  }
  EXPECT_EQ(text, "ok!go");
  EXPECT_EQ(std::count(results.begin(), results.end(), c.reported), 1);
  EXPECT_EQ(std::count(results.begin(), results.end(), 0), 4);
}
INSTANTIATE_TEST_SUITE_P(UartServiceTest, LineErrorFromTheLine,
                         ::testing::Combine(::testing::Values(UartModel::Uart16450, UartModel::Uart16550A),
                                            ::testing::ValuesIn(kLineErrorCases)));

class PeekCharAtPositionZero : public UartServiceTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PeekCharAtPositionZero, IsNoCharacter) {
  const char* waiting = GetParam();
  Open(UartModel::Uart16550A, 10);
  Arrive(waiting);
  uint8_t ch = 0;
  ActiveDriver.PeekChar(port, ch, 0);
  EXPECT_EQ(ch, 0xFF);
  EXPECT_EQ(GetCommResult(), 2922);
}
INSTANTIATE_TEST_SUITE_P(UartServiceTest, PeekCharAtPositionZero, ::testing::Values("", "abc"));

}  // namespace

namespace {

using platform::host::ModemLine;
using platform::host::UartModel;

// One 8N1 character at `baud`, in microseconds, rounded up.
uint64_t CharacterMicroseconds(uint32_t baud) { return CharacterMicros(kBits8N1, baud); }

// A flow-control change that releases held output starts the idle
// transmitter; nothing else has to come along first.
struct HeldOutputRelease {
  const char* name;
  bool byXoff;  // held by a received XOFF, else by CTS low
  void (*release)(PortRecord* port);
};
void PrintTo(const HeldOutputRelease& c, std::ostream* out) { *out << c.name; }
const HeldOutputRelease kHeldOutputReleases[] = {
    {"software flow set again", true, [](PortRecord* p) { ActiveDriver.SetSoftwareFlow(p, true, 0, 0, 2); }},
    {"software flow off", true, [](PortRecord* p) { ActiveDriver.SetSoftwareFlow(p, false, 0, 0, 0); }},
    {"flow characters with resume", true, [](PortRecord* p) { ActiveDriver.SetFlowChars(p, 17, 19, true); }},
    {"hardware flow off", false, [](PortRecord* p) { ActiveDriver.SetHardwareFlow(p, false, 0, 0, 0); }},
    {"hardware flow on DSR only", false,
     [](PortRecord* p) { ActiveDriver.SetHardwareFlow(p, true, 0, 0, 4 + 64); }},
};
class AFlowChangeThatReleasesHeldOutput : public UartServiceTest,
                                          public ::testing::WithParamInterface<HeldOutputRelease> {};

TEST_P(AFlowChangeThatReleasesHeldOutput, SendsIt) {
  const HeldOutputRelease& c = GetParam();
  Open(UartModel::Uart16550A);
  if (c.byXoff) {
    ActiveDriver.SetSoftwareFlow(port, true, 0, 0, 2);
    Arrive("\x13");
  } else {
    ActiveDriver.SetHardwareFlow(port, true, 0, 0, 8);
  }
  Send("held");
  EXPECT_EQ(Sent(), "");
  c.release(port);
  EXPECT_EQ(Sent(), "held");
  EXPECT_EQ(port->OutCount, 0);
}
INSTANTIATE_TEST_SUITE_P(UartTransmitTest, AFlowChangeThatReleasesHeldOutput,
                         ::testing::ValuesIn(kHeldOutputReleases));

// Whatever runs the transmit step while a character is still in the holding
// register (a modem-status interrupt, here one CTS edge with no flow control
// on), that character is never written over.
struct NamedModel {
  UartModel model;
  const char* name;
};
void PrintTo(const NamedModel& c, std::ostream* out) { *out << c.name; }
const NamedModel kModelsWithoutFifo[] = {
    {UartModel::Uart8250B, "8250B"},
    {UartModel::Uart16450, "16450"},
    {UartModel::Uart16550, "16550"},
    {UartModel::Uart16550A, "16550A, FIFO off"},
};
class AModemLineEdgeWhileSending
    : public UartServiceTest,
      public ::testing::WithParamInterface<std::tuple<NamedModel, uint32_t, bool>> {};

TEST_P(AModemLineEdgeWhileSending, LosesNoByte) {
  const NamedModel& c = std::get<0>(GetParam());
  const uint32_t baud = std::get<1>(GetParam());
  const bool obeyXoff = std::get<2>(GetParam());
  Open(c.model);
  ActiveDriver.SetLine(port, baud, 0, 8, 1);
  if (obeyXoff) ActiveDriver.SetSoftwareFlow(port, true, 0, 0, kObeyRemoteFlow);
  RunFor(CharacterMicroseconds(baud));
  platform::host::PeerTakeSent(peer);
  Send("ABCDEFGHIJ");
  // Just after the third character has started: the holding register
  // is full for nearly a whole character, which at 110 bit/s outlasts
  // the bounded wait.
  RunFor(CharacterMicroseconds(baud) * 2 + CharacterMicroseconds(baud) / 20);
  platform::host::PeerSetLine(peer, ModemLine::Cts, true);
  RunFor(CharacterMicroseconds(baud) * 12);
  EXPECT_EQ(platform::host::PeerTakeSentText(peer), "ABCDEFGHIJ");
  EXPECT_EQ(port->OutCount, 0);
  EXPECT_EQ(platform::host::UartBytesOverwritten(platform::host::UartAt(0x3F8)), 0u);
}
INSTANTIATE_TEST_SUITE_P(UartTransmitTest, AModemLineEdgeWhileSending,
                         ::testing::Combine(::testing::ValuesIn(kModelsWithoutFifo),
                                            ::testing::Values(110u, 300u, 2400u, 38400u), ::testing::Bool()));

// The XOFF the receive side sends while output is going out takes its turn
// and costs no byte of the output.
// At 110 bit/s a character outlasts the bounded wait for the holding
// register (65535 line-status reads of a microsecond).
class AnXoffSentWhileSending : public UartServiceTest,
                               public ::testing::WithParamInterface<std::tuple<UartModel, uint32_t>> {};

TEST_P(AnXoffSentWhileSending, LosesNoByte) {
  const UartModel model = std::get<0>(GetParam());
  const uint32_t baud = std::get<1>(GetParam());
  Open(model, 100);
  ActiveDriver.SetLine(port, baud, 0, 8, 1);
  ActiveDriver.SetSoftwareFlow(port, true, 20, 10, 1);
  RunFor(CharacterMicroseconds(baud));
  const std::string text = Filler(40);
  Send(text);
  RunFor(CharacterMicroseconds(baud) / 20);  // each arrival just after a character started
  platform::host::PeerInject(peer, Filler(25));
  RunFor(CharacterMicroseconds(baud) * 50);
  std::string sent = platform::host::PeerTakeSentText(peer);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), '\x13'), 1);
  sent.erase(std::remove(sent.begin(), sent.end(), '\x13'), sent.end());
  EXPECT_EQ(sent, text);
  EXPECT_EQ(port->OutCount, 0);
  EXPECT_EQ(platform::host::UartBytesOverwritten(platform::host::UartAt(0x3F8)), 0u);
}
INSTANTIATE_TEST_SUITE_P(UartTransmitTest, AnXoffSentWhileSending,
                         ::testing::Combine(::testing::Values(UartModel::Uart16450, UartModel::Uart16550A),
                                            ::testing::Values(110u, 9600u)));

// With output held the drain before close stops once no byte has left for
// a second, not after the line time of the whole ring.
struct OutputHold {
  const char* name;
  void (*hold)(PortRecord* port, platform::host::TestPeer* peer);
};
void PrintTo(const OutputHold& c, std::ostream* out) { *out << c.name; }
const OutputHold kOutputHolds[] = {
    {"CTS low",
     [](PortRecord* p, platform::host::TestPeer*) { ActiveDriver.SetHardwareFlow(p, true, 0, 0, 8); }},
    {"DSR low",
     [](PortRecord* p, platform::host::TestPeer*) { ActiveDriver.SetHardwareFlow(p, true, 0, 0, 4); }},
    {"XOFF received",
     [](PortRecord* p, platform::host::TestPeer* peer) {
       ActiveDriver.SetSoftwareFlow(p, true, 0, 0, 2);
       platform::host::PeerInject(peer, "\x13");
       platform::host::RunMachineFor(20000);
     }},
};
class CloseWithHeldOutput : public UartServiceTest, public ::testing::WithParamInterface<OutputHold> {};

TEST_P(CloseWithHeldOutput, WaitsASecondForNothing) {
  const OutputHold& c = GetParam();
  Open(UartModel::Uart16550A);
  platform::host::PeerSetLine(peer, ModemLine::Dcd, true);
  ActiveDriver.SetLine(port, 2400, 0, 8, 1);
  RunFor(20000);
  c.hold(port, peer);
  Send(Filler(5000));
  ASSERT_EQ(port->OutCount, 5000);
  uint64_t start = platform::host::MachineMicroseconds();
  ActiveDriver.ClosePort(port);
  uint64_t took = platform::host::MachineMicroseconds() - start;
  EXPECT_GE(took, 900000u);
  EXPECT_LE(took, 1300000u);
  EXPECT_EQ(platform::host::PeerTakeSentText(peer), "");
}
INSTANTIATE_TEST_SUITE_P(UartTransmitTest, CloseWithHeldOutput, ::testing::ValuesIn(kOutputHolds));

// The status queries leave the result word as the last failing call left it.
TEST_F(UartServiceTest, StatusQueriesLeaveTheResultWord) {
  Open(UartModel::Uart16550A);
  Arrive("x");
  struct Query {
    const char* name;
    void (*run)(PortRecord* port);
  } queries[] = {
      {"CharReady", [](PortRecord* p) { ActiveDriver.CharReady(p); }},
      {"TransmitReady", [](PortRecord* p) { ActiveDriver.TransmitReady(p); }},
      {"GetLineStatus", [](PortRecord* p) { ActiveDriver.GetLineStatus(p); }},
      {"GetModemStatus", [](PortRecord* p) { ActiveDriver.GetModemStatus(p); }},
      {"HardwareFlowState", [](PortRecord* p) { ActiveDriver.HardwareFlowState(p); }},
      {"SoftwareFlowState", [](PortRecord* p) { ActiveDriver.SoftwareFlowState(p); }},
      {"BufferStatus",
       [](PortRecord* p) {
         uint16_t a, b, c, d;
         ActiveDriver.BufferStatus(p, a, b, c, d);
       }},
  };
  for (const Query& q : queries) {
    uint8_t ch = 0;
    ActiveDriver.PeekChar(port, ch, 2);
    ASSERT_EQ(GetCommResult(), 2922);
    q.run(port);
    EXPECT_EQ(GetCommResult(), 2922) << q.name;
  }
}

// A flow-control change never leaves the remote stopped by a setting that is
// gone: the XON follows the XOFF it was sent, or the holding line goes back up.
struct HoldRelease {
  const char* name;
  bool software;  // held by an XOFF sent, else by RTS dropped
  void (*change)(PortRecord* port);
};
void PrintTo(const HoldRelease& c, std::ostream* out) { *out << c.name; }
const HoldRelease kHoldReleases[] = {
    {"software flow off", true, [](PortRecord* p) { ActiveDriver.SetSoftwareFlow(p, false, 0, 0, 0); }},
    {"software flow set anew", true,
     [](PortRecord* p) { ActiveDriver.SetSoftwareFlow(p, true, 90, 50, kHoldRemoteFlow); }},
    {"hardware flow off", false, [](PortRecord* p) { ActiveDriver.SetHardwareFlow(p, false, 0, 0, 0); }},
    {"hardware flow set anew", false,
     [](PortRecord* p) { ActiveDriver.SetHardwareFlow(p, true, 90, 50, kHoldWithRts); }},
};
class AFlowChange : public UartServiceTest, public ::testing::WithParamInterface<HoldRelease> {};

TEST_P(AFlowChange, ReleasesTheRemoteThisSideHolds) {
  const HoldRelease& c = GetParam();
  Open(UartModel::Uart16550A, 100);
  ActiveDriver.SetModemControl(port, true, true);
  if (c.software)
    ActiveDriver.SetSoftwareFlow(port, true, 20, 10, kHoldRemoteFlow);
  else
    ActiveDriver.SetHardwareFlow(port, true, 20, 10, kHoldWithRts);
  Arrive(Filler(25));
  if (c.software) {
    ASSERT_EQ(Sent(), "\x13");
  } else {
    ASSERT_FALSE(platform::host::PeerOutputs(peer).rts);
  }
  c.change(port);
  if (c.software) {
    EXPECT_EQ(Sent(), "\x11");
  } else {
    EXPECT_TRUE(platform::host::PeerOutputs(peer).rts);
    EXPECT_TRUE(platform::host::PeerOutputs(peer).dtr);
  }
  EXPECT_EQ(port->InCount, 25);  // nothing read, nothing lost
}
INSTANTIATE_TEST_SUITE_P(UartServiceTest, AFlowChange, ::testing::ValuesIn(kHoldReleases));

// On a line that takes bytes as fast as it can (a socket), what the program
// queues leaves in blocks, and every byte arrives in order, across the
// ring's end and while the ring is full, 0xFF doubled on a telnet line as on
// any other way out. A block costs the program a line-status read or two on
// the bus, where a byte at a time costs one each (a microsecond of machine
// time apiece): 20,000 bytes take well under the 20 ms that would cost.
TEST_F(UartServiceTest, OnALineThatTakesBlocksTheQueuedOutputLeavesInBlocks) {
  struct Row {
    const char* line;
    bool doublesIac;
  };
  const Row rows[] = {{"fd:", false}, {"telnet-fd:", true}};
  std::vector<uint8_t> data;
  for (size_t i = 0; i < 20000; ++i) data.push_back(static_cast<uint8_t>(i * 7 + i / 256));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    platform::host::EmulatedUart* uart = platform::host::AddUart(UartModel::Uart16550A, 0x3F8, 4);
    std::string error;
    ASSERT_TRUE(platform::host::AttachLine(uart, row.line + std::to_string(pair[0]), &error)) << error;
    OpenPort(port, 0, 5000, 5000);
    ASSERT_NE(port, nullptr) << GetCommResult();
    ActiveDriver.SetLine(port, 115200, 0, 8, 1);
    std::vector<uint8_t> wire;
    auto take = [&] {
      uint8_t buffer[4096];
      ssize_t n;
      while ((n = recv(pair[1], buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
        wire.insert(wire.end(), buffer, buffer + n);
    };
    RunFor(1000);
    take();
    wire.clear();  // a telnet line's offers
    uint64_t start = platform::host::MachineMicroseconds();
    for (size_t at = 0; at < data.size();) {
      uint16_t count = static_cast<uint16_t>(std::min<size_t>(data.size() - at, 1000));
      at += PutBlock(port, data.data() + at, count);
      RunFor(10);
      take();
    }
    EXPECT_LT(platform::host::MachineMicroseconds() - start, 2000u);
    RunFor(1000);
    take();
    std::vector<uint8_t> expected;
    for (uint8_t byte : data) {
      expected.push_back(byte);
      if (row.doublesIac && byte == 0xFF) expected.push_back(0xFF);
    }
    EXPECT_EQ(wire, expected);
    ActiveDriver.ClosePort(port);
    platform::host::RemoveSerialDevices();
    close(pair[1]);
  }
}

}  // namespace
