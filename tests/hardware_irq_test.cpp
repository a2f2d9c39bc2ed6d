// The host's hardware-interrupt hookup: what HookIrq takes over and UnhookIrq
// puts back, the eight stubs, and a handler run by the emulated controllers
// with interrupts off, followed by the end-of-interrupt, at the defined
// points only (after a port access, when interrupts come on again, inside a
// platform wait).
#include "platform/hardware_irq.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/host/host_clock.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_screen.h"
#include "platform/host/host_serial.h"
#include "platform/machine.h"
#include "support/line_timing.h"
#include "support/machine_fixture.h"

namespace {

using platform::IrqHook;
using platform::host::SetIrqLine;

constexpr uint16_t kCom1 = 0x3F8;

struct Seen {
  int calls = 0;
  std::vector<bool> interruptsOn;
  std::vector<uint64_t> at;
  uint16_t uartBase = 0;  // when set, the handler drains the UART's IIR
  std::vector<uint8_t> received;
};

void Record(void* context) {
  auto* seen = static_cast<Seen*>(context);
  ++seen->calls;
  seen->interruptsOn.push_back(platform::host::InterruptsEnabled());
  seen->at.push_back(platform::host::MachineMicroseconds());
  if (seen->uartBase == 0) return;
  for (;;) {
    uint8_t cause = platform::InPort(seen->uartBase + 2) & 0x0F;
    if (cause & 0x01) break;
    if (cause == 0x04 || cause == 0x0C) seen->received.push_back(platform::InPort(seen->uartBase));
  }
}

class HardwareIrqTest : public FixedClockMachineTest {
 protected:
  static uint16_t MaskPort(uint8_t irq) { return irq < 8 ? 0x21 : 0xA1; }
  static uint8_t MaskBit(uint8_t irq) { return static_cast<uint8_t>(1 << (irq & 7)); }
  static void Unmask(uint8_t irq) {
    platform::MaskIrq(irq, false);
    if (irq >= 8) platform::MaskIrq(platform::kCascadeIrq, false);
  }
  // COM1 at 9600 baud 8N1 with OUT2 on, the received-data interrupt
  // enabled (and the FIFO at trigger 1 when asked), IRQ 4 unmasked.
  static void StartCom1ReceivingAt9600(bool fifo) {
    platform::OutPort(kCom1 + 3, 0x80);
    platform::OutPort(kCom1 + 0, 12);
    platform::OutPort(kCom1 + 1, 0);
    platform::OutPort(kCom1 + 3, 0x03);
    if (fifo) platform::OutPort(kCom1 + 2, 0x07);
    platform::OutPort(kCom1 + 4, 0x08);
    platform::OutPort(kCom1 + 1, 0x01);
    Unmask(4);
  }
  static uint8_t InService(bool slave) {
    platform::OutPort(slave ? 0xA0 : 0x20, 0x0B);
    return platform::InPort(slave ? 0xA0 : 0x20);
  }
};

// MaskIrq changes the IRQ's own bit of the controller it is on (21h for
// 0-7, A1h for 8-15) and nothing else; IrqMasked reads that bit.
TEST_F(HardwareIrqTest, MaskIrqChangesOneBitOfItsController) {
  struct Row {
    uint8_t irq;
    uint16_t maskRegister;
    uint8_t bit;
  } rows[] = {{0, 0x21, 0x01}, {2, 0x21, 0x04},  {4, 0x21, 0x10}, {7, 0x21, 0x80},
              {8, 0xA1, 0x01}, {10, 0xA1, 0x04}, {15, 0xA1, 0x80}};
  platform::host::AttachInterruptControllers();
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "IRQ " << int(row.irq));
    uint16_t other = row.maskRegister == 0x21 ? 0xA1 : 0x21;
    for (uint8_t start : {0x00, 0xFF, 0x5A}) {
      platform::OutPort(row.maskRegister, start);
      platform::OutPort(other, 0x33);
      platform::MaskIrq(row.irq, true);
      EXPECT_EQ(platform::InPort(row.maskRegister), start | row.bit);
      EXPECT_TRUE(platform::IrqMasked(row.irq));
      platform::MaskIrq(row.irq, false);
      EXPECT_EQ(platform::InPort(row.maskRegister), start & ~row.bit);
      EXPECT_FALSE(platform::IrqMasked(row.irq));
      EXPECT_EQ(platform::InPort(other), 0x33);
    }
  }
}

TEST_F(HardwareIrqTest, UnhookPutsBackTheVectorAndTheMaskBit) {
  struct Row {
    uint8_t irq;
    bool masked;
  };
  const Row rows[] = {{3, true}, {3, false}, {4, true}, {7, false}, {10, true}, {10, false}, {15, true}};
  const platform::FarPointer before = platform::MakeFarPointer(0x1234, 0x5678);
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "IRQ " << int(row.irq) << (row.masked ? " masked" : " unmasked"));
    platform::host::ResetMachine();
    platform::host::AttachInterruptControllers();
    uint8_t vector = platform::IrqVector(row.irq);
    platform::SetVector(vector, before);
    uint8_t others = 0x5A;  // the other bits of the mask register, which must stay as they are
    uint8_t mask = row.masked ? (others | MaskBit(row.irq)) : (others & ~MaskBit(row.irq));
    platform::OutPort(MaskPort(row.irq), mask);

    Seen seen;
    IrqHook hook{};
    ASSERT_TRUE(platform::HookIrq(row.irq, vector, Record, &seen, &hook));
    EXPECT_TRUE(hook.hooked);
    EXPECT_EQ(hook.previousVector, before);
    EXPECT_EQ(hook.previouslyMasked, row.masked);
    EXPECT_EQ(platform::GetVector(vector), hook.entryAddress);
    EXPECT_NE(hook.entryAddress, before);
    EXPECT_EQ(platform::InPort(MaskPort(row.irq)), mask);  // HookIrq leaves the mask alone

    Unmask(row.irq);  // as a driver does when its device is ready
    platform::OutPort(MaskPort(row.irq), platform::InPort(MaskPort(row.irq)) ^ 0x01 ^ 0x80);
    uint8_t othersNow = platform::InPort(MaskPort(row.irq)) & ~MaskBit(row.irq);
    platform::UnhookIrq(&hook);
    EXPECT_FALSE(hook.hooked);
    EXPECT_EQ(platform::GetVector(vector), before);
    EXPECT_EQ(platform::InPort(MaskPort(row.irq)) & MaskBit(row.irq), row.masked ? MaskBit(row.irq) : 0);
    EXPECT_EQ(platform::InPort(MaskPort(row.irq)) & ~MaskBit(row.irq), othersNow);
    platform::UnhookIrq(&hook);  // a second time: nothing happens
    EXPECT_EQ(platform::GetVector(vector), before);
  }
}

TEST_F(HardwareIrqTest, EightStubsWithAddressesOfTheirOwn) {
  Seen seen;
  IrqHook hooks[9] = {};
  std::set<platform::FarPointer> addresses;
  for (int n = 0; n < 8; ++n) {
    ASSERT_TRUE(
        platform::HookIrq(static_cast<uint8_t>(n < 4 ? 3 + n : 8 + n), 0x60 + n, Record, &seen, &hooks[n]));
    addresses.insert(hooks[n].entryAddress);
    EXPECT_NE(hooks[n].entryAddress, platform::host::DefaultVector(static_cast<uint8_t>(0x60 + n)));
  }
  EXPECT_EQ(addresses.size(), 8u);
  EXPECT_FALSE(platform::HookIrq(5, 0x68, Record, &seen, &hooks[8]));
  EXPECT_FALSE(hooks[8].hooked);
  EXPECT_EQ(platform::GetVector(0x68), platform::host::DefaultVector(0x68));
  platform::UnhookIrq(&hooks[2]);
  EXPECT_TRUE(platform::HookIrq(5, 0x68, Record, &seen, &hooks[8]));
}

TEST_F(HardwareIrqTest, HandlerRunsWithInterruptsOffAndTheStubEndsTheInterrupt) {
  struct Row {
    uint8_t irq;
  };
  const Row rows[] = {{3}, {4}, {10}, {15}};
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.irq));
    platform::host::ResetMachine();
    Seen seen;
    IrqHook hook{};
    ASSERT_TRUE(platform::HookIrq(row.irq, platform::IrqVector(row.irq), Record, &seen, &hook));
    Unmask(row.irq);
    SetIrqLine(row.irq, true);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.interruptsOn, std::vector<bool>{false});
    EXPECT_TRUE(platform::host::InterruptsEnabled());
    EXPECT_EQ(InService(false), 0x00);
    EXPECT_EQ(InService(true), 0x00);
    SetIrqLine(row.irq, false);
    SetIrqLine(row.irq, true);  // served again: nothing was left in service
    EXPECT_EQ(seen.calls, 2);
    platform::UnhookIrq(&hook);
  }
}

TEST_F(HardwareIrqTest, DeliveredOnlyAfterAPortAccessWhenInterruptsComeOnOrInsideAWait) {
  platform::host::TestPeer* peer =
      platform::host::AddUartWithTestPeer(platform::host::UartModel::Uart16450, kCom1, 4);
  Seen seen;
  seen.uartBase = kCom1;
  IrqHook hook{};
  ASSERT_TRUE(platform::HookIrq(4, 0x0C, Record, &seen, &hook));
  platform::OutPort(kCom1 + 3, 0x80);
  platform::OutPort(kCom1 + 0, 12);  // 9600 baud
  platform::OutPort(kCom1 + 1, 0);
  platform::OutPort(kCom1 + 3, 0x03);
  platform::OutPort(kCom1 + 4, 0x0B);  // DTR, RTS, OUT2
  Unmask(4);

  // The interrupt flag clear: the request waits for it.
  uint16_t flags = platform::DisableInterrupts();
  platform::OutPort(kCom1 + 1, 0x02);  // transmitter empty: pending at once
  platform::InPort(kCom1 + 5);
  EXPECT_EQ(seen.calls, 0);
  platform::RestoreFlags(flags);
  EXPECT_EQ(seen.calls, 1);

  // A port access that raises it: taken right after the access.
  platform::OutPort(kCom1 + 1, 0x00);
  platform::OutPort(kCom1 + 1, 0x02);
  EXPECT_EQ(seen.calls, 2);

  // A byte arriving: nothing while time stands still, then inside the wait,
  // at the moment it arrived.
  platform::OutPort(kCom1 + 1, 0x01);
  uint64_t start = platform::host::MachineMicroseconds();
  platform::host::PeerInject(peer, std::string("k"));
  platform::InPort(kCom1 + 5);
  EXPECT_EQ(seen.calls, 2);
  platform::host::RunMachineFor(3 * kChar9600);
  ASSERT_EQ(seen.calls, 3);
  EXPECT_EQ(seen.received, std::vector<uint8_t>{'k'});
  EXPECT_GE(seen.at.back() - start, kChar9600 - 1);
  EXPECT_LE(seen.at.back() - start, kChar9600);
  platform::UnhookIrq(&hook);
}

TEST_F(HardwareIrqTest, HandlerThatDrainsEveryCauseKeepsTheEdgeTriggeredLineAlive) {
  platform::host::TestPeer* peer =
      platform::host::AddUartWithTestPeer(platform::host::UartModel::Uart16550A, kCom1, 4);
  Seen seen;
  seen.uartBase = kCom1;
  IrqHook hook{};
  ASSERT_TRUE(platform::HookIrq(4, 0x0C, Record, &seen, &hook));
  StartCom1ReceivingAt9600(true);
  platform::host::PeerInject(peer, std::string("every byte"));
  platform::host::RunMachineFor(20 * kChar9600);
  EXPECT_EQ(std::string(seen.received.begin(), seen.received.end()), "every byte");
  EXPECT_EQ(seen.calls, 10);
  platform::UnhookIrq(&hook);
}

// A handler that answers only one cause and sends its EOI leaves the line
// high with another cause pending: no new edge, and the port goes silent.
TEST_F(HardwareIrqTest, HandlerThatLeavesACausePendingSilencesThePort) {
  platform::host::TestPeer* peer =
      platform::host::AddUartWithTestPeer(platform::host::UartModel::Uart16450, kCom1, 4);
  struct Lazy {
    int calls = 0;
  } lazy;
  IrqHook hook{};
  ASSERT_TRUE(platform::HookIrq(
      4, 0x0C, [](void* context) { ++static_cast<Lazy*>(context)->calls; }, &lazy, &hook));
  StartCom1ReceivingAt9600(false);
  platform::host::PeerInject(peer, std::string("abc"));
  platform::host::RunMachineFor(5 * kChar9600);
  EXPECT_EQ(lazy.calls, 1);
  platform::UnhookIrq(&hook);
}

// Time that passed with no look at the machine (the host's clock moved on
// by itself): at the next port access the machine works through it event by
// event, each interrupt taken when it fell due, so a receiver without a FIFO
// loses nothing to overrun. An access to a port no device answers (a read of
// the floating bus, a write nobody takes) is such a point too.
TEST_F(HardwareIrqTest, TimeCaughtUpLaterStillTakesEachInterruptWhenItFellDue) {
  constexpr uint16_t kUnclaimedPort = 0x2E8 + 7;  // COM4's scratch register, no UART there
  struct Row {
    const char* name;
    uint16_t port;
    bool read;
  };
  const Row kRows[] = {
      {"the UART's line status read", kCom1 + 5, true},
      {"an unclaimed port read", kUnclaimedPort, true},
      {"an unclaimed port written", kUnclaimedPort, false},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    machine_fixture::FreshMachine();
    platform::host::TestPeer* peer =
        platform::host::AddUartWithTestPeer(platform::host::UartModel::Uart16450, kCom1, 4);
    Seen seen;
    seen.uartBase = kCom1;
    IrqHook hook{};
    ASSERT_TRUE(platform::HookIrq(4, 0x0C, Record, &seen, &hook));
    StartCom1ReceivingAt9600(false);
    uint64_t start = platform::host::MachineMicroseconds();
    platform::host::PeerInject(peer, std::string("xyz"));
    platform::host::AdvanceHostClock(10);
    if (row.read)
      platform::InPort(row.port);
    else
      platform::OutPort(row.port, 0x55);
    EXPECT_EQ(std::string(seen.received.begin(), seen.received.end()), "xyz");
    ASSERT_EQ(seen.at.size(), 3u);
    for (size_t n = 0; n < 3; ++n) EXPECT_NEAR(double(seen.at[n] - start), (n + 1) * kExactChar9600, 1.0);
    platform::UnhookIrq(&hook);
  }
}

}  // namespace
