// The UART driver against the emulated UARTs and interrupt controllers:
// buffer sizes, resources of port numbers 2 and 3, the second controller,
// line settings, UART types, and what an open takes and a close gives back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/comm/driver_table.h"
#include "kit/comm/port_record.h"
#include "kit/comm/port_slots.h"
#include "kit/comm/uart_driver.h"
#include "platform/hardware_irq.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_runtime.h"
#include "platform/host/host_serial.h"
#include "support/serial_fixture.h"

namespace {

using platform::host::UartModel;

// Runs the UART driver against emulated UARTs and checks each step from both sides: the result
// code, port record and port tables the driver keeps, and the registers, interrupt vectors,
// controller masks and heap of the emulated machine. A test first puts a UART at a base address
// and IRQ, or leaves it out, then opens a port number that the driver maps to those resources.
// Whatever an open must later give back, such as a heap limit or a mask bit, is set or read before
// that open. A failed open must leave the port pointer null, so the tests read the record only
// after a success.
class UartOpenTest : public SerialFixture {};

TEST_F(UartOpenTest, BufferSizesFrom10To65521AreAccepted) {
  ASSERT_NE(platform::host::AddUartWithTestPeer(UartModel::Uart16550A, 0x3F8, 4), nullptr);
  struct Case {
    uint16_t in, out, expected;
  } cases[] = {
      {9, 5000, 8901}, {10, 5000, 0}, {65521, 5000, 0}, {65522, 5000, 8901},
      {5000, 9, 8901}, {5000, 10, 0}, {5000, 65521, 0}, {5000, 65522, 8901},
  };
  // Each row moves one size across a bound and keeps the other at 5000, so a refusal can only come
  // from the size that moved. A successful open is closed within its own turn, because the next
  // row opens port number 0 again.
  for (const Case& c : cases) {
    OpenPort(port, 0, c.in, c.out);
    EXPECT_EQ(GetCommResult(), c.expected) << c.in << "/" << c.out;
    EXPECT_EQ(port != nullptr, c.expected == 0) << c.in << "/" << c.out;
    if (port != nullptr) {
      EXPECT_EQ(port->InSize, c.in);
      EXPECT_EQ(port->OutSize, c.out);
      ActiveDriver.ClosePort(port);
    }
  }
}

// One open of port number 0 with two 5000-byte buffers that has to fail, and the result it must
// report.
struct FailedOpen {
  const char* name;
  bool uart;
  long heap;  // the limit for the open
  uint16_t expected;
};
// GoogleTest picks this up to print a parameter; without it a failing row would appear as raw
// bytes.
void PrintTo(const FailedOpen& c, std::ostream* out) { *out << c.name; }
// Each memory row lets one more allocation through than the row before. With the record plus 4000
// bytes, the record fits but a 5000-byte ring does not; with the record plus 9000, the receive
// ring fits too and leaves 4000 for the transmit ring. The first row has heap to spare, so its
// 8906 comes from the absent UART.
const FailedOpen kFailedOpens[] = {
    {"no UART at the base", false, 20000, 8906},
    {"no room for the record", true, 10, 8},
    {"no room for the receive ring", true, static_cast<long>(sizeof(PortRecord)) + 4000, 8},
    {"no room for the transmit ring", true, static_cast<long>(sizeof(PortRecord)) + 5000 + 4000, 8},
};
class AFailedOpen : public UartOpenTest, public ::testing::WithParamInterface<FailedOpen> {};

TEST_P(AFailedOpen, GivesBackEverythingItTook) {
  const FailedOpen& c = GetParam();
  if (c.uart) platform::host::AddUartWithTestPeer(UartModel::Uart16550A, 0x3F8, 4);
  platform::host::SetHeapLimit(c.heap);
  OpenPort(port, 0, 5000, 5000);
  EXPECT_EQ(GetCommResult(), c.expected);
  EXPECT_EQ(port, nullptr);
  // The full limit has to be available again, so a record or ring still held after the failure
  // would show here.
  EXPECT_TRUE(HeapHas(static_cast<uint16_t>(c.heap)));
  // Slot 1 is the one the first open gets, so it is where a failed open would leave a stale entry.
  EXPECT_EQ(PortInSlot(1), nullptr);
  EXPECT_EQ(platform::GetVector(0x0C), platform::host::DefaultVector(0x0C));
}
INSTANTIATE_TEST_SUITE_P(UartOpenTest, AFailedOpen, ::testing::ValuesIn(kFailedOpens));

TEST_F(UartOpenTest, APortNumberPastTheTablesOpensNothing) {
  platform::host::SetHeapLimit(20000);
  // Port number 7 still has table entries; 8 is the first past them and 255 the largest value the
  // type holds. The heap check after the loop covers all three attempts.
  for (uint8_t number : {8, 9, 255}) {
    OpenPort(port, number, 5000, 5000);
    EXPECT_EQ(GetCommResult(), 8906) << int(number);
    EXPECT_EQ(port, nullptr) << int(number);
  }
  EXPECT_TRUE(HeapHas(20000));
}

struct PortTwoMachine {
  const char* name;
  uint8_t modelByte;
  int configModel, configSubmodel;  // -1: the BIOS has no configuration table
  bool ps2;
  uint8_t com34Mode;
  uint16_t base;
  uint8_t irq, vector;
};
void PrintTo(const PortTwoMachine& c, std::ostream* out) { *out << c.name; }
// Mode 2 lets the machine decide: a PS/2 gets 3220h with IRQ 3, an AT gets 3E8h with IRQ 4. Modes
// 0 and 1 force the first and second pair whatever the machine is, as the last two rows show.
// Submodels 4 and 84h differ only in bit 7, and that alone turns the PS/2 answer into AT.
const PortTwoMachine kPortTwoMachines[] = {
    {"PS/2 model FCh submodel 4", 0xFC, 0xFC, 4, true, 2, 0x3220, 3, 0x0B},
    {"AT, model byte FEh", 0xFE, -1, -1, false, 2, 0x3E8, 4, 0x0C},
    {"model FCh submodel 3 is an AT", 0xFC, 0xFC, 3, false, 2, 0x3E8, 4, 0x0C},
    {"model below FCh is a PS/2", 0xF8, 0xF8, 0, true, 2, 0x3220, 3, 0x0B},
    {"submodel with bit 7 is no PS/2", 0xFC, 0xFC, 0x84, false, 2, 0x3E8, 4, 0x0C},
    {"model byte FCh without a table", 0xFC, -1, -1, false, 2, 0x3E8, 4, 0x0C},
    {"mode 0 on an AT", 0xFE, -1, -1, false, 0, 0x3220, 3, 0x0B},
    {"mode 1 on a PS/2", 0xFC, 0xFC, 4, true, 1, 0x3E8, 4, 0x0C},
};
class PortNumberTwo : public UartOpenTest, public ::testing::WithParamInterface<PortTwoMachine> {};

TEST_P(PortNumberTwo, TakesThePs2OrTheAtResources) {
  const PortTwoMachine& c = GetParam();
  platform::host::SetBiosModelByte(c.modelByte);
  if (c.configModel >= 0)
    platform::host::SetSystemConfiguration(static_cast<uint8_t>(c.configModel),
                                           static_cast<uint8_t>(c.configSubmodel));
  // Has to be set before the open, which chooses the resources by it.
  Com34Mode = c.com34Mode;
  EXPECT_EQ(IsPs2Machine(), c.ps2);
  ASSERT_NE(platform::host::AddUartWithTestPeer(UartModel::Uart16550A, c.base, c.irq), nullptr);
  OpenPort(port, 2, 5000, 5000);
  ASSERT_NE(port, nullptr) << GetCommResult();
  EXPECT_EQ(port->BaseAddress, c.base);
  EXPECT_EQ(port->Irq, c.irq);
  EXPECT_EQ(port->Vector, c.vector);
  // The same port number can end at either base, so the open must also record its choice in the
  // shared table.
  EXPECT_EQ(UartPorts.base[2], c.base);
  EXPECT_NE(platform::GetVector(c.vector), platform::host::DefaultVector(c.vector));
}
INSTANTIATE_TEST_SUITE_P(UartOpenTest, PortNumberTwo, ::testing::ValuesIn(kPortTwoMachines));

TEST_F(UartOpenTest, SetPortResourcesFixesPortTwoAgainstTheAutomaticChoice) {
  // A vector of 0 asks for the one that belongs to the IRQ: 8 + 5 = 0Dh. Fixing port 2 by hand
  // also moves the mode to 3, which switches the automatic choice off.
  ActiveDriver.SetPortResources(2, 0x3E8, 5, 0);
  EXPECT_EQ(GetCommResult(), 0);
  EXPECT_EQ(UartPorts.irq[2], 5);
  EXPECT_EQ(UartPorts.vector[2], 0x0D);
  EXPECT_EQ(Com34Mode, 3);
  // Even on a PS/2 the tables now stand.
  platform::host::SetBiosModelByte(0xFC);
  platform::host::SetSystemConfiguration(0xFC, 4);
  platform::host::AddUartWithTestPeer(UartModel::Uart16550A, 0x3E8, 5);
  OpenPort(port, 2, 5000, 5000);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->BaseAddress, 0x3E8);
  EXPECT_EQ(port->Vector, 0x0D);

  // A zero is filled in from the other value: IRQs below 8 map to 8 + IRQ, the rest to 70h + (IRQ
  // - 8), so IRQ 11 gives 73h and vector 75h gives IRQ 13. When both are given, as with 6 and 40h,
  // they are kept even though they do not match.
  struct Case {
    uint8_t irq, vector, expectedIrq, expectedVector;
  } derived[] = {
      {3, 0, 3, 0x0B}, {11, 0, 11, 0x73}, {0, 0x0C, 4, 0x0C}, {0, 0x75, 13, 0x75}, {6, 0x40, 6, 0x40}};
  for (const Case& c : derived) {
    ActiveDriver.SetPortResources(5, 0, c.irq, c.vector);
    EXPECT_EQ(UartPorts.irq[5], c.expectedIrq) << int(c.irq) << "/" << int(c.vector);
    EXPECT_EQ(UartPorts.vector[5], c.expectedVector) << int(c.irq) << "/" << int(c.vector);
  }
  // All five calls passed base 0, which leaves the table's base as it was.
  EXPECT_EQ(UartPorts.base[5], 0x4228);
}

TEST_F(UartOpenTest, AnIrqOnTheSecondControllerUnmasksTheCascadeAndIsServed) {
  // Only the vector is given: 72h is the third on the second controller, hence IRQ 10. The base
  // stays at the table's 5228h, where the UART is put next.
  ActiveDriver.SetPortResources(7, 0, 0, 0x72);
  EXPECT_EQ(UartPorts.irq[7], 10);
  platform::host::TestPeer* peer = platform::host::AddUartWithTestPeer(UartModel::Uart16550A, 0x5228, 10);
  ASSERT_NE(peer, nullptr);
  // Everything is masked on both controllers first, so a bit found clear later was cleared by the
  // open.
  platform::OutPort(0x21, 0xFF);
  platform::OutPort(0xA1, 0xFF);
  OpenPort(port, 7, 5000, 5000);
  ASSERT_NE(port, nullptr) << GetCommResult();
  EXPECT_EQ(platform::InPort(0xA1) & 0x04, 0);  // IRQ 10 is bit 2 of the second controller
  EXPECT_EQ(platform::InPort(0x21) & 0x04, 0);  // the cascade
  // IRQ 4 stays masked: the open clears just the bits it needs.
  EXPECT_EQ(platform::InPort(0x21) & 0x10, 0x10);
  EXPECT_EQ(port->Options & 0x1000, 0x1000);
  ClearPortOptions(port, 0x1000);
  // The open sets this option for a port on the second controller, and a caller cannot clear it.
  EXPECT_EQ(port->Options & 0x1000, 0x1000);

  // Two characters a while apart each raise the IRQ: the first interrupt
  // was ended at both controllers, or the second would never come.
  ActiveDriver.SetLine(port, 9600, 0, 8, 1);
  platform::host::ClearDeliveredVectors();
  platform::host::PeerInject(peer, "a");
  RunFor(5000);
  platform::host::PeerInject(peer, "b");
  RunFor(5000);
  uint8_t ch = 0;
  ActiveDriver.GetChar(port, ch);
  EXPECT_EQ(ch, 'a');
  ActiveDriver.GetChar(port, ch);
  EXPECT_EQ(ch, 'b');
  std::vector<uint8_t> delivered = platform::host::DeliveredVectors();
  // A lower bound, so that further interrupts on this vector do not fail the test.
  EXPECT_GE(std::count(delivered.begin(), delivered.end(), 0x72), 2);

  ActiveDriver.ClosePort(port);
  EXPECT_EQ(platform::InPort(0xA1) & 0x04, 0x04);
}

TEST_F(UartOpenTest, SetLineWritesTheDivisorAndTheFormat) {
  platform::host::TestPeer* peer = platform::host::AddUartWithTestPeer(UartModel::Uart16550A, 0x3F8, 4);
  OpenPort(port, 0, 5000, 5000);
  ASSERT_NE(port, nullptr);
  // The divisor is 115200 / baud with the fraction dropped: 115200 / 110 = 1047.27 gives 1047.
  // Parity codes 0 to 4 stand for none, odd, even, mark and space.
  struct Case {
    uint32_t baud;
    uint8_t parity, dataBits, stopBits;
    uint16_t divisor;
    char parityChar;
  } cases[] = {
      {110, 0, 8, 1, 1047, 'N'}, {300, 1, 7, 1, 384, 'O'},  {2400, 2, 7, 2, 48, 'E'},
      {9600, 3, 8, 1, 12, 'M'},  {115200, 4, 5, 2, 1, 'S'},
  };
  for (const Case& c : cases) {
    ActiveDriver.SetLine(port, c.baud, c.parity, c.dataBits, c.stopBits);
    EXPECT_EQ(GetCommResult(), 0);
    platform::host::LineFormat format = platform::host::PeerLineFormat(peer);
    EXPECT_EQ(format.divisor, c.divisor) << c.baud;
    EXPECT_EQ(format.parity, c.parityChar) << c.baud;
    EXPECT_EQ(format.dataBits, c.dataBits) << c.baud;
    EXPECT_EQ(format.stopBits, c.stopBits) << c.baud;
    // What the device holds reads back the same.
    uint32_t baud;
    uint8_t parity, dataBits, stopBits;
    ActiveDriver.GetLine(port, baud, parity, dataBits, stopBits, true);
    // The rate is worked back from the divisor, again in whole numbers: 115200 / 1047 gives 110.
    EXPECT_EQ(baud, 115200 / c.divisor) << c.baud;
    EXPECT_EQ(parity, c.parity) << c.baud;
    EXPECT_EQ(dataBits, c.dataBits) << c.baud;
    EXPECT_EQ(stopBits, c.stopBits) << c.baud;
  }

  // Out of range: reported, nothing changed.
  for (uint32_t bad : {109u, 115201u}) {
    // These lie just outside 110 to 115200. Divisor 1 and 5 data bits are left from the last row
    // above; the refused call asked for 8 bits, so a half-applied setting would show.
    ActiveDriver.SetLine(port, bad, 0, 8, 1);
    EXPECT_EQ(GetCommResult(), 18903) << bad;
    EXPECT_EQ(platform::host::PeerLineFormat(peer).divisor, 1) << bad;
    EXPECT_EQ(platform::host::PeerLineFormat(peer).dataBits, 5) << bad;
  }

  // Baud 0 keeps the rate and leaves the status bytes alone.
  port->LineStatus = 0x5A;
  port->ModemStatus = 0x3B;
  // The two marker values would be lost if the call refreshed the status bytes. The format still
  // changes, from 5 data bits to 8, while the divisor stays 1.
  ActiveDriver.SetLine(port, 0, 0, 8, 1);
  EXPECT_EQ(platform::host::PeerLineFormat(peer).divisor, 1);
  EXPECT_EQ(platform::host::PeerLineFormat(peer).dataBits, 8);
  EXPECT_EQ(port->LineStatus, 0x5A);
  EXPECT_EQ(port->ModemStatus, 0x3B);
}

struct UartKind {
  UartModel model;
  uint8_t type;
  const char* name;
};
void PrintTo(const UartKind& c, std::ostream* out) { *out << c.name; }
const UartKind kUartKinds[] = {
    {UartModel::Uart8250B, 1, "8250B"},
    {UartModel::Uart16450, 2, "8250A/16450"},
    {UartModel::Uart16550, 3, "16550"},
    {UartModel::Uart16550A, 4, "16550A"},
};
class UartTypeOf : public UartOpenTest, public ::testing::WithParamInterface<UartKind> {};

TEST_P(UartTypeOf, ModelAndTheScratchFlag) {
  const UartKind& c = GetParam();
  platform::host::AddUartWithTestPeer(c.model, 0x2F8, 3);
  // The second argument must not alter the answer for any of the four models.
  EXPECT_EQ(UartType(0x2F8, true), c.type);
  EXPECT_EQ(UartType(0x2F8, false), c.type);
  EXPECT_STREQ(UartTypeName(c.type), c.name);
  // The test leaves the FIFO off as it found it.
  EXPECT_EQ(platform::InPort(0x2FA) & 0xC0, 0);
  OpenPort(port, 1, 5000, 5000);
  ASSERT_NE(port, nullptr);
  // Type 1 is the model without a scratch register, so only there does the open set the flag.
  EXPECT_EQ(port->NoScratch, c.type == 1 ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(UartOpenTest, UartTypeOf, ::testing::ValuesIn(kUartKinds));

TEST_F(UartOpenTest, UartTypeWithoutAUartAndTheNames) {
  EXPECT_EQ(UartType(0x2F8, true), 0);
  EXPECT_STREQ(UartTypeName(0), "No UART");
  EXPECT_STREQ(ParityName(2), "Even");
}

TEST_F(UartOpenTest, SetFifoTriggerLevels) {
  platform::host::AddUartWithTestPeer(UartModel::Uart16550A, 0x3F8, 4);
  // A 16550A with its FIFO on answers 11 in bits 7-6; off, 00.
  for (uint8_t level : {0, 3, 4, 7, 8, 13, 14, 200}) {
    // The levels sit on both sides of the steps at 4, 8 and 14, with 0 and 200 as extremes. This
    // register tells whether the FIFO is on but not which trigger was chosen, so that is all the
    // check covers.
    SetFifo(0x3F8, true, level);
    EXPECT_EQ(platform::InPort(0x3FA) & 0xC0, 0xC0) << int(level);
  }
  SetFifo(0x3F8, false, 8);
  EXPECT_EQ(platform::InPort(0x3FA) & 0xC0, 0x00);
}

// Reads the modem control register: bit 0 is DTR, bit 1 RTS and bit 3 OUT2, so 0Bh means all three
// are up.
uint8_t Mcr(uint16_t base) { return platform::InPort(static_cast<uint16_t>(base + 4)); }

struct CloseOptions {
  const char* name;
  uint16_t options;
  uint8_t mcrAfterClose;
  bool dtrAfterClose;
};
void PrintTo(const CloseOptions& c, std::ostream* out) { *out << c.name; }
// The rows differ by single bits: 0010h restores the saved registers and 0020h drops the lines
// afterwards. Without 0010h the register goes from 0Bh to 03h, as only OUT2 is taken away and the
// DTR and RTS raised by the test remain.
const CloseOptions kCloseOptions[] = {
    // The port start-up's options: the UART as the BBS left it (DTR up, no OUT2).
    {"restore, keep the lines", 0x0057, 0x01, true},
    {"the default: restore, then drop", 0x0077, 0x00, false},
    {"no restore: OUT2 off only", 0x0047, 0x03, true},
};
class Close : public UartOpenTest, public ::testing::WithParamInterface<CloseOptions> {};

TEST_P(Close, RestoresTheUartOrDropsTheLinesAsTheOptionsSay) {
  const CloseOptions& c = GetParam();
  platform::host::TestPeer* peer = platform::host::AddUartWithTestPeer(UartModel::Uart16550A, 0x3F8, 4);
  platform::OutPort(0x3FC, 0x01);  // the BBS left DTR up
  uint8_t maskBefore = platform::InPort(0x21);
  OpenPort(port, 0, 5000, 5000);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(Mcr(0x3F8) & 0x08, 0x08);  // OUT2 on while open
  // Raising both lines makes the register differ from the 01h found before the open; otherwise a
  // restore could not be told from doing nothing.
  ActiveDriver.SetModemControl(port, true, true);
  // Written straight into the record after the open, since the close takes its options from there.
  port->Options = c.options;
  ActiveDriver.ClosePort(port);
  EXPECT_EQ(port, nullptr);
  EXPECT_EQ(Mcr(0x3F8), c.mcrAfterClose);
  EXPECT_EQ(platform::host::PeerOutputs(peer).dtr, c.dtrAfterClose);
  EXPECT_EQ(platform::GetVector(0x0C), platform::host::DefaultVector(0x0C));
  EXPECT_EQ(platform::InPort(0x21) & 0x10, maskBefore & 0x10);
  EXPECT_EQ(PortInSlot(1), nullptr);
}
INSTANTIATE_TEST_SUITE_P(UartOpenTest, Close, ::testing::ValuesIn(kCloseOptions));

TEST_F(UartOpenTest, OpenPortWithSetsTheLineAndTheLinesOrGivesEverythingBack) {
  platform::host::TestPeer* peer = platform::host::AddUartWithTestPeer(UartModel::Uart16550A, 0x3F8, 4);
  // Option 0040h raises DTR and RTS during the open; the second open below lacks it and must end
  // with DTR down. The divisor is 115200 / 19200 = 6.
  ActiveDriver.OpenPortWith(port, 0, 19200, 0, 8, 1, 5000, 5000, 0x0040);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(platform::host::PeerLineFormat(peer).divisor, 6);
  EXPECT_TRUE(platform::host::PeerOutputs(peer).dtr);
  EXPECT_TRUE(platform::host::PeerOutputs(peer).rts);
  EXPECT_EQ(port->Options, 0x0040);
  ActiveDriver.ClosePort(port);

  ActiveDriver.OpenPortWith(port, 0, 19200, 0, 8, 1, 5000, 5000, 0x0010);
  ASSERT_NE(port, nullptr);
  EXPECT_FALSE(platform::host::PeerOutputs(peer).dtr);
  ActiveDriver.ClosePort(port);

  platform::host::SetHeapLimit(20000);
  // A rate of 50 is below the lowest accepted, 110, so the open fails at the line settings and has
  // to undo what it took before them.
  ActiveDriver.OpenPortWith(port, 0, 50, 0, 8, 1, 5000, 5000, 0x0040);
  EXPECT_EQ(GetCommResult(), 18903);
  EXPECT_EQ(port, nullptr);
  EXPECT_TRUE(HeapHas(20000));
  EXPECT_EQ(PortInSlot(1), nullptr);
  EXPECT_EQ(platform::GetVector(0x0C), platform::host::DefaultVector(0x0C));
  // Slot and interrupt entry 1 are free again.
  OpenPort(port, 0, 5000, 5000);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->Slot, 1);
  EXPECT_EQ(port->Entry, 1);
}

// Fills interrupt stubs for the test below and has nothing to do when called.
void IgnoreIrq(void*) {}

// An open that fails after it has touched the UART (no interrupt stub left,
// or a bit rate out of range) hands the registers back as it found them.
struct LateFailure {
  const char* name;
  bool stubsTaken;
  bool irqUnmasked;  // IRQ 4 as found
  uint32_t baud;     // 0: OpenPort; else OpenPortWith at this rate
  uint16_t expected;
};
void PrintTo(const LateFailure& c, std::ostream* out) { *out << c.name; }
// The first two rows differ only in whether IRQ 4 was masked beforehand, which tells putting the
// mask back apart from simply masking it.
const LateFailure kLateFailures[] = {
    {"no interrupt stub left", true, false, 0, 2900},
    {"no interrupt stub left, IRQ unmasked", true, true, 0, 2900},
    {"bit rate out of range", false, false, 50, 18903},
};
class AnOpenThatFailsLate : public UartOpenTest, public ::testing::WithParamInterface<LateFailure> {};

TEST_P(AnOpenThatFailsLate, PutsBackTheRegistersItSaved) {
  const LateFailure& c = GetParam();
  platform::host::AddUartWithTestPeer(UartModel::Uart16450, 0x3F8, 4);
  // As a BBS may leave the port: 2400 bit/s 7E1, DTR, RTS and OUT2 up,
  // the received-data interrupt on.
  platform::OutPort(0x3FB, 0x80);
  platform::OutPort(0x3F8, 48);
  platform::OutPort(0x3F9, 0);
  platform::OutPort(0x3FB, 0x1A);
  platform::OutPort(0x3FC, 0x0B);
  // Must follow the write of 1Ah, which clears the divisor latch bit; with that bit still set,
  // this 01h would land in the divisor's high byte.
  platform::OutPort(0x3F9, 0x01);
  platform::IrqHook others[platform::kIrqStubCount] = {};
  if (c.stubsTaken) {
    // Uses up every stub on IRQs from 8 and vectors from 70h, which leaves IRQ 4 and vector 0Ch
    // untouched for the open under test.
    for (uint8_t n = 0; n < platform::kIrqStubCount; ++n)
      ASSERT_TRUE(platform::HookIrq(static_cast<uint8_t>(8 + n), static_cast<uint8_t>(0x70 + n), IgnoreIrq,
                                    nullptr, &others[n]));
  }
  if (c.irqUnmasked) platform::OutPort(0x21, static_cast<uint8_t>(platform::InPort(0x21) & ~0x10));
  // Read after the optional unmasking, so it holds the state the open finds.
  uint8_t maskBefore = platform::InPort(0x21);
  if (c.baud == 0)
    OpenPort(port, 0, 5000, 5000);
  else
    ActiveDriver.OpenPortWith(port, 0, c.baud, 0, 8, 1, 5000, 5000, 0x0040);
  EXPECT_EQ(GetCommResult(), c.expected);
  EXPECT_EQ(port, nullptr);
  EXPECT_EQ(platform::InPort(0x3F9), 0x01);
  EXPECT_EQ(Mcr(0x3F8), 0x0B);
  EXPECT_EQ(platform::InPort(0x3FB), 0x1A);
  // 9Ah is 1Ah with the divisor latch bit added, which makes the low divisor byte readable at the
  // base address. The 48 written at the start must still be there; the next write hides the latch
  // again.
  platform::OutPort(0x3FB, 0x9A);
  EXPECT_EQ(platform::InPort(0x3F8), 48);
  platform::OutPort(0x3FB, 0x1A);
  EXPECT_EQ(platform::InPort(0x21) & 0x10, maskBefore & 0x10);
  EXPECT_EQ(platform::GetVector(0x0C), platform::host::DefaultVector(0x0C));
  // Runs over the whole array in every row; where no stubs were taken, the hooks are still zeroed.
  for (platform::IrqHook& hook : others) platform::UnhookIrq(&hook);
}
INSTANTIATE_TEST_SUITE_P(UartOpenTest, AnOpenThatFailsLate, ::testing::ValuesIn(kLateFailures));

}  // namespace
