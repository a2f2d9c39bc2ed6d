// The emulated UART through its registers, on the fixed clock: interrupt
// identification by priority, which reads clear which bits, the divisor
// latch and line format, scratch, loopback, FIFOs with their trigger levels
// and character timeout, OUT2 gating, and the transmitter-empty rules.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/host/host_machine.h"
#include "platform/host/host_screen.h"
#include "platform/host/host_serial.h"
#include "platform/machine.h"
#include "support/line_timing.h"
#include "support/machine_fixture.h"

namespace {

using platform::host::ModemLine;
using platform::host::TestPeer;
using platform::host::UartModel;

constexpr uint16_t kBase = 0x3F8;
constexpr uint8_t kIrq = 4;

// Register offsets and bits as the 8250 family defines them.
constexpr uint8_t RBR = 0, THR = 0, IER = 1, IIR = 2, FCR = 2, LCR = 3, MCR = 4, LSR = 5, MSR = 6, SCR = 7;

class UartModelTest : public FixedClockMachineTest {
 protected:
  TestPeer* Make(UartModel model, uint16_t divisor = 12, uint8_t lcr = 0x03) {
    peer = platform::host::AddUartWithTestPeer(model, kBase, kIrq);
    EXPECT_NE(peer, nullptr);
    SetFormat(divisor, lcr);
    return peer;
  }
  void SetFormat(uint16_t divisor, uint8_t lcr) {
    Out(LCR, 0x80 | lcr);
    Out(0, static_cast<uint8_t>(divisor));
    Out(1, static_cast<uint8_t>(divisor >> 8));
    Out(LCR, lcr);
  }
  static uint8_t In(uint8_t offset) { return platform::InPort(kBase + offset); }
  static void Out(uint8_t offset, uint8_t value) { platform::OutPort(kBase + offset, value); }
  static void Run(uint64_t micros) { platform::host::RunMachineFor(micros); }
  static uint8_t Cause() { return In(IIR) & 0x0F; }

  TestPeer* peer = nullptr;
};

// Every cause at once on a 16450: an overrun (two bytes into a one-byte
// receiver), a received byte, an empty holding register and a CTS change.
TEST_F(UartModelTest, InterruptIdentificationGoesByPriorityWithEveryCausePending) {
  struct Row {
    uint8_t ier;
    uint8_t expected;
  };
  const Row rows[] = {
      {0x0F, 0x06},  // line status first
      {0x0B, 0x04},  // then received data
      {0x0A, 0x02},  // then the transmitter
      {0x08, 0x00},  // then modem status
      {0x00, 0x01},  // nothing enabled: nothing pending
      {0x0D, 0x06}, {0x09, 0x04}, {0x0C, 0x06}, {0x03, 0x04},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "IER " << std::hex << int(row.ier));
    platform::host::ResetMachine();
    Make(UartModel::Uart16450);
    platform::host::PeerInject(peer, std::string("ab"));
    Run(2 * kChar9600 + 1);
    platform::host::PeerSetLine(peer, ModemLine::Cts, true);
    Out(IER, row.ier);
    EXPECT_EQ(In(IIR), row.expected);
  }
}

TEST_F(UartModelTest, EachCauseIsClearedByItsOwnAccessAndTheNextOneShows) {
  Make(UartModel::Uart16450);
  platform::host::PeerInject(peer, std::string("ab"));
  Run(2 * kChar9600 + 1);
  platform::host::PeerSetLine(peer, ModemLine::Dcd, true);
  Out(IER, 0x0F);
  EXPECT_EQ(In(IIR), 0x06);
  EXPECT_EQ(In(LSR) & 0x03, 0x03);  // overrun and data ready; the read clears the overrun
  EXPECT_EQ(In(LSR) & 0x03, 0x01);
  EXPECT_EQ(In(IIR), 0x04);
  EXPECT_EQ(In(RBR), 'a');   // the byte that came first is kept, the later one lost
  EXPECT_EQ(In(IIR), 0x02);  // reporting the transmitter clears it
  EXPECT_EQ(In(IIR), 0x00);
  EXPECT_EQ(In(MSR), 0x88);  // DCD and its change bit; the read clears the change
  EXPECT_EQ(In(MSR), 0x80);
  EXPECT_EQ(In(IIR), 0x01);
}

TEST_F(UartModelTest, ModemStatusChangeBitsFollowTheEdges) {
  struct Row {
    ModemLine line;
    std::vector<bool> levels;  // the peer's line, in turn
    uint8_t first, second;     // two MSR reads after the last change
  };
  const Row rows[] = {
      {ModemLine::Cts, {true}, 0x11, 0x10},       {ModemLine::Dsr, {true}, 0x22, 0x20},
      {ModemLine::Dcd, {true}, 0x88, 0x80},       {ModemLine::Dcd, {true, false}, 0x08, 0x00},
      {ModemLine::Ri, {true}, 0x40, 0x40},         // a leading edge of RI sets no change bit
      {ModemLine::Ri, {true, false}, 0x04, 0x00},  // the trailing edge does
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "line " << int(row.line) << ", " << row.levels.size() << " changes");
    platform::host::ResetMachine();
    Make(UartModel::Uart16550A);
    In(MSR);
    for (bool level : row.levels) {
      platform::host::PeerSetLine(peer, row.line, level);
      if (row.levels.size() > 1) In(LCR);  // the UART sees each level in turn
    }
    EXPECT_EQ(In(MSR), row.first);
    EXPECT_EQ(In(MSR), row.second);
  }
}

TEST_F(UartModelTest, DivisorLatchSetsTheRateAndHidesReceiverAndInterruptEnable) {
  struct Row {
    unsigned baud;
    uint16_t divisor;
  };
  const Row rows[] = {{110, 1047}, {300, 384}, {2400, 48}, {9600, 12}, {115200, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.baud);
    platform::host::ResetMachine();
    Make(UartModel::Uart16450, row.divisor);
    Out(IER, 0x05);
    Out(LCR, 0x83);
    EXPECT_EQ(In(0), row.divisor & 0xFF);
    EXPECT_EQ(In(1), row.divisor >> 8);
    Out(LCR, 0x03);
    EXPECT_EQ(In(IER), 0x05);
    EXPECT_EQ(platform::host::PeerLineFormat(peer).divisor, row.divisor);
    EXPECT_EQ(platform::host::PeerLineFormat(peer).baud, row.baud);
  }
}

TEST_F(UartModelTest, LineControlGivesTheFormatAndTheCharacterTime) {
  struct Row {
    uint8_t lcr;
    uint8_t dataBits;
    char parity;
    uint8_t stopBits;
  };
  const Row rows[] = {
      {0x03, 8, 'N', 1}, {0x1A, 7, 'E', 1}, {0x0B, 8, 'O', 1}, {0x07, 8, 'N', 2},
      {0x02, 7, 'N', 1}, {0x2B, 8, 'M', 1}, {0x3B, 8, 'S', 1}, {0x1F, 8, 'E', 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "LCR " << std::hex << int(row.lcr));
    platform::host::ResetMachine();
    Make(UartModel::Uart16450, 384, row.lcr);  // 300 baud
    platform::host::LineFormat format = platform::host::PeerLineFormat(peer);
    EXPECT_EQ(format.dataBits, row.dataBits);
    EXPECT_EQ(format.parity, row.parity);
    EXPECT_EQ(format.stopBits, row.stopBits);
    unsigned bits = 1 + row.dataBits + (row.parity == 'N' ? 0 : 1) + row.stopBits;
    uint64_t charTime = CharacterMicros(bits, 300);
    Out(THR, 'x');
    Run(charTime - 2);
    EXPECT_EQ(platform::host::PeerTakeSentText(peer), "");
    EXPECT_EQ(In(LSR) & 0x60, 0x20);  // holding register empty, transmitter still busy
    Run(2);
    EXPECT_EQ(platform::host::PeerTakeSentText(peer), "x");
    EXPECT_EQ(In(LSR) & 0x60, 0x60);
  }
}

TEST_F(UartModelTest, ScratchRegisterExistsFromThe8250AOn) {
  struct Row {
    UartModel model;
    bool readsBack;
  };
  const Row rows[] = {{UartModel::Uart8250B, false},
                      {UartModel::Uart16450, true},
                      {UartModel::Uart16550, true},
                      {UartModel::Uart16550A, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.model));
    platform::host::ResetMachine();
    Make(row.model);
    for (uint8_t value : {0x55, 0xAA}) {
      Out(SCR, value);
      EXPECT_EQ(In(SCR) == value, row.readsBack);
    }
  }
}

TEST_F(UartModelTest, LoopbackTurnsOutputsIntoInputs) {
  struct Row {
    uint8_t mcr;
    uint8_t inputs;  // MSR AND F0h
  };
  const Row rows[] = {{0x1A, 0x90}, {0x1F, 0xF0}, {0x10, 0x00}, {0x11, 0x20},
                      {0x12, 0x10}, {0x14, 0x40}, {0x18, 0x80}};
  Make(UartModel::Uart16550A);
  platform::host::PeerSetLine(peer, ModemLine::Dcd, true);
  platform::host::PeerSetLine(peer, ModemLine::Cts, true);
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "MCR " << std::hex << int(row.mcr));
    Out(MCR, row.mcr);
    EXPECT_EQ(In(MSR) & 0xF0, row.inputs);
  }
}

TEST_F(UartModelTest, LoopbackSendsTheByteBackAndNothingToTheLine) {
  Make(UartModel::Uart16450);
  Out(MCR, 0x03);
  EXPECT_TRUE(platform::host::PeerOutputs(peer).dtr);
  EXPECT_TRUE(platform::host::PeerOutputs(peer).rts);
  Out(MCR, 0x13);
  EXPECT_FALSE(platform::host::PeerOutputs(peer).dtr);  // outputs held inactive in loopback
  EXPECT_FALSE(platform::host::PeerOutputs(peer).rts);
  platform::host::PeerInject(peer, std::string("z"));  // the line's input is not connected now
  Out(THR, 0x41);
  Run(kChar9600 - 2);  // the line-status read itself takes a microsecond, as on the ISA bus
  EXPECT_EQ(In(LSR) & 0x01, 0x00);
  Run(1);
  EXPECT_EQ(In(LSR) & 0x01, 0x01);
  EXPECT_EQ(In(RBR), 0x41);
  EXPECT_EQ(In(LSR) & 0x01, 0x00);
  EXPECT_EQ(platform::host::PeerTakeSentText(peer), "");
}

TEST_F(UartModelTest, FifoBitsOfIdentificationTellTheModelsApart) {
  struct Row {
    UartModel model;
    uint8_t withFifo;  // IIR AND C0h after FCR = C7h
  };
  const Row rows[] = {{UartModel::Uart8250B, 0x00},
                      {UartModel::Uart16450, 0x00},
                      {UartModel::Uart16550, 0x80},
                      {UartModel::Uart16550A, 0xC0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.model));
    platform::host::ResetMachine();
    Make(row.model);
    EXPECT_EQ(In(IIR), 0x01);
    Out(FCR, 0xC7);
    EXPECT_EQ(In(IIR), 0x01 | row.withFifo);
    Out(FCR, 0x00);
    EXPECT_EQ(In(IIR), 0x01);
  }
}

TEST_F(UartModelTest, ReceivedDataInterruptWaitsForTheTriggerLevel) {
  struct Row {
    uint8_t fcr;
    unsigned level;
  };
  const Row rows[] = {{0x07, 1}, {0x47, 4}, {0x87, 8}, {0xC7, 14}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.level);
    platform::host::ResetMachine();
    Make(UartModel::Uart16550A);
    Out(FCR, row.fcr);
    Out(IER, 0x01);
    platform::host::PeerInject(peer, std::string(row.level - 1, 'q'));
    Run((row.level - 1) * kChar9600 + 1);
    EXPECT_EQ(Cause(), 0x01);
    platform::host::PeerInject(peer, std::string("!"));
    Run(kChar9600 + 1);
    EXPECT_EQ(Cause(), 0x04);
    In(RBR);  // one below the trigger again
    EXPECT_EQ(Cause(), 0x01);
  }
}

TEST_F(UartModelTest, CharacterTimeoutComesFourCharacterTimesAfterTheLastActivity) {
  Make(UartModel::Uart16550A);
  Out(FCR, 0xC7);  // trigger 14
  Out(IER, 0x01);
  platform::host::PeerInject(peer, std::string("abc"));
  const uint64_t threeArrived = CharacterMicros(10, 9600, 3);
  const uint64_t timeoutDue = CharacterMicros(10, 9600, 3 + 4);
  Run(threeArrived);
  EXPECT_EQ(Cause(), 0x01);
  Run(timeoutDue - threeArrived - 2);
  EXPECT_EQ(Cause(), 0x01);
  Run(2);
  EXPECT_EQ(Cause(), 0x0C);
  EXPECT_EQ(In(RBR), 'a');  // reading clears it and starts the wait again
  EXPECT_EQ(Cause(), 0x01);
  Run(4 * kChar9600 + 1);
  EXPECT_EQ(Cause(), 0x0C);
  Out(IER, 0x00);  // IER bit 0 masks the timeout too
  EXPECT_EQ(Cause(), 0x01);
}

TEST_F(UartModelTest, ReceiverHoldsSixteenBytesWithTheFifoAndOneWithout) {
  struct Row {
    UartModel model;
    uint8_t fcr;
    size_t kept;
  };
  const Row rows[] = {{UartModel::Uart16550A, 0xC7, 16},
                      {UartModel::Uart16550A, 0x00, 1},
                      {UartModel::Uart16550, 0xC7, 1},
                      {UartModel::Uart16450, 0xC7, 1}};
  const std::string sent = "ABCDEFGHIJKLMNOPQ";  // 17
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << int(row.model) << " FCR " << std::hex << int(row.fcr));
    platform::host::ResetMachine();
    Make(row.model);
    Out(FCR, row.fcr);
    platform::host::PeerInject(peer, sent);
    Run(sent.size() * kChar9600 + 1);
    EXPECT_EQ(In(LSR) & 0x03, 0x03);  // overrun
    std::string got;
    while (In(LSR) & 0x01) got.push_back(static_cast<char>(In(RBR)));
    EXPECT_EQ(got, sent.substr(0, row.kept));
  }
}

TEST_F(UartModelTest, ReceivedBreakIsAZeroByteWithBreakAndFramingError) {
  Make(UartModel::Uart16550A);
  platform::host::PeerInjectBreak(peer);
  Run(kChar9600 + 1);
  EXPECT_EQ(In(LSR) & 0x1F, 0x19);
  EXPECT_EQ(In(LSR) & 0x1F, 0x01);
  EXPECT_EQ(In(RBR), 0x00);
}

// A byte the line brings with an error: the byte is received, LSR shows the
// error once (beside data ready) and the line-status interrupt is pending.
struct LineErrorRow {
  platform::host::LineError error;
  uint8_t lsrBit;
};
void PrintTo(const LineErrorRow& row, std::ostream* out) { *out << "LSR bit " << int(row.lsrBit); }
const LineErrorRow kLineErrorRows[] = {
    {platform::host::LineError::Overrun, 0x02},
    {platform::host::LineError::Parity, 0x04},
    {platform::host::LineError::Framing, 0x08},
};
class LineErrorsFromTheLine : public UartModelTest,
                              public ::testing::WithParamInterface<std::tuple<UartModel, LineErrorRow>> {};

TEST_P(LineErrorsFromTheLine, ShowInLineStatusAndInterrupt) {
  const LineErrorRow& row = std::get<1>(GetParam());
  Make(std::get<0>(GetParam()));
  Out(IER, 0x05);  // received data and line status
  platform::host::PeerInjectWithError(peer, 'e', row.error);
  Run(kChar9600 + 1);
  EXPECT_EQ(Cause(), 0x06);
  EXPECT_EQ(In(LSR) & 0x1F, 0x01 | row.lsrBit);
  EXPECT_EQ(In(LSR) & 0x1F, 0x01);
  EXPECT_EQ(Cause(), 0x04);
  EXPECT_EQ(In(RBR), 'e');
}
INSTANTIATE_TEST_SUITE_P(UartModelTest, LineErrorsFromTheLine,
                         ::testing::Combine(::testing::Values(UartModel::Uart8250B, UartModel::Uart16550A),
                                            ::testing::ValuesIn(kLineErrorRows)));

TEST_F(UartModelTest, Out2GatesTheInterruptLineToTheController) {
  struct Row {
    uint8_t mcr;
    bool reachesController;
  };
  const Row rows[] = {{0x00, false}, {0x03, false}, {0x08, true}, {0x0B, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "MCR " << std::hex << int(row.mcr));
    platform::host::ResetMachine();
    Make(UartModel::Uart16550A);
    platform::OutPort(0x21, platform::InPort(0x21) & ~(1 << kIrq));
    platform::host::ClearDeliveredVectors();
    Out(MCR, row.mcr);
    Out(IER, 0x02);  // the holding register is empty: pending at once
    EXPECT_EQ(Cause(), 0x02);
    std::vector<uint8_t> expected;
    if (row.reachesController) expected.push_back(0x0C);
    EXPECT_EQ(platform::host::DeliveredVectors(), expected);
  }
}

TEST_F(UartModelTest, TransmitterInterruptRules) {
  Make(UartModel::Uart16450);
  Out(THR, 'a');  // into the shift register at once
  Out(THR, 'b');  // waits in the holding register
  EXPECT_EQ(In(LSR) & 0x60, 0x00);
  Out(IER, 0x02);  // enabled while the holding register is full: nothing yet
  EXPECT_EQ(Cause(), 0x01);
  Run(kChar9600);  // 'a' is out, 'b' moves on: the holding register empties
  EXPECT_EQ(Cause(), 0x02);
  EXPECT_EQ(Cause(), 0x01);  // reading IIR that reported it cleared it
  Out(IER, 0x00);
  Out(IER, 0x02);  // enabled again while empty: pending again at once
  EXPECT_EQ(Cause(), 0x02);
  Out(THR, 'c');  // writing THR clears it, and the byte waits behind 'b'
  EXPECT_EQ(Cause(), 0x01);
  Run(kChar9600);
  EXPECT_EQ(Cause(), 0x02);
  Run(kChar9600);
  EXPECT_EQ(platform::host::PeerTakeSentText(peer), "abc");
}

TEST_F(UartModelTest, TransmitFifoResetSetsTheHoldingRegisterEmpty) {
  Make(UartModel::Uart16550A);
  Out(FCR, 0x01);
  Out(IER, 0x02);
  for (char c : std::string("12345")) Out(THR, static_cast<uint8_t>(c));
  EXPECT_EQ(In(LSR) & 0x20, 0x00);
  EXPECT_EQ(Cause(), 0x01);
  Out(FCR, 0x05);
  EXPECT_EQ(In(LSR) & 0x20, 0x20);
  EXPECT_EQ(Cause(), 0x02);
  Run(5 * kChar9600);
  EXPECT_EQ(platform::host::PeerTakeSentText(peer), "1");  // only the byte already shifting went out
}

}  // namespace

namespace {

// Each line-status read takes a microsecond of machine time, as a read on
// the ISA bus does, so a wait bounded by a number of reads lasts as long as
// on a PC: 1000 reads see a 9600 bit/s character (1042 us) nearly out.
TEST(UartBusTimeTest, LineStatusReadsTakeMachineTime) {
  machine_fixture::FreshMachine();
  ASSERT_NE(platform::host::AddUartWithTestPeer(UartModel::Uart16450, kBase, kIrq), nullptr);
  platform::OutPort(kBase + LCR, 0x83);
  platform::OutPort(kBase + 0, 12);
  platform::OutPort(kBase + 1, 0);
  platform::OutPort(kBase + LCR, 0x03);
  uint64_t start = platform::host::MachineMicroseconds();
  for (int i = 0; i < 1000; ++i) platform::InPort(kBase + LSR);
  EXPECT_EQ(platform::host::MachineMicroseconds() - start, 1000u);
  platform::OutPort(kBase + THR, 'a');
  int reads = 0;
  while ((platform::InPort(kBase + LSR) & 0x40) == 0 && reads < 5000) ++reads;
  EXPECT_GE(reads, 1000);
  EXPECT_LE(reads, 1045);
  platform::host::ResetMachine();
}

}  // namespace

namespace {

// A byte written into a full holding register (or a full transmit FIFO) is
// lost, and the model counts it.
TEST(UartOverwriteTest, BytesWrittenIntoAFullTransmitterAreCountedAndLost) {
  struct Row {
    UartModel model;
    bool fifo;
    int written;  // 'a', 'b', ... in one go
    const char* sent;
    uint32_t overwritten;
  } rows[] = {
      {UartModel::Uart16450, false, 2, "ab", 0},
      {UartModel::Uart16450, false, 3, "ac", 1},
      {UartModel::Uart16550A, true, 17, "abcdefghijklmnopq", 0},
      {UartModel::Uart16550A, true, 18, "abcdefghijklmnopq", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.written);
    machine_fixture::FreshMachine();
    TestPeer* peer = platform::host::AddUartWithTestPeer(row.model, kBase, kIrq);
    ASSERT_NE(peer, nullptr);
    platform::OutPort(kBase + LCR, 0x83);
    platform::OutPort(kBase + 0, 1);
    platform::OutPort(kBase + 1, 0);
    platform::OutPort(kBase + LCR, 0x03);
    if (row.fifo) platform::OutPort(kBase + FCR, 0x01);
    for (int n = 0; n < row.written; ++n) platform::OutPort(kBase + THR, static_cast<uint8_t>('a' + n));
    platform::host::RunMachineFor(20 * 87);
    EXPECT_EQ(platform::host::PeerTakeSentText(peer), row.sent);
    EXPECT_EQ(platform::host::UartBytesOverwritten(platform::host::UartAt(kBase)), row.overwritten);
  }
  platform::host::ResetMachine();
}

}  // namespace
