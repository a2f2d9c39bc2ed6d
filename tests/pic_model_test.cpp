// The emulated 8259A pair through its ports: masks at 21h and A1h, the
// cascade through IRQ 2, fixed priority, in-service blocking, end of
// interrupt, and requests that wait for the interrupt flag.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/host_machine.h"
#include "platform/host/host_screen.h"
#include "platform/host/host_serial.h"
#include "platform/machine.h"
#include "support/machine_fixture.h"

namespace {

using platform::host::DeliveredVectors;
using platform::host::SetIrqLine;

// A handler somewhere in memory that never sends an end-of-interrupt.
const platform::FarPointer kHandlerWithoutEoi = platform::MakeFarPointer(0x2000, 0x0100);

class PicModelTest : public FixedClockMachineTest {
 protected:
  void SetUp() override {
    FixedClockMachineTest::SetUp();
    platform::host::AttachInterruptControllers();
    platform::host::ClearDeliveredVectors();
  }

  static void Unmask(uint8_t irq) {
    uint16_t port = irq < 8 ? 0x21 : 0xA1;
    platform::OutPort(port, platform::InPort(port) & ~(1 << (irq & 7)));
  }
  static void Pulse(uint8_t irq) {
    SetIrqLine(irq, true);
    SetIrqLine(irq, false);
  }
  static uint8_t InService(bool slave) {
    platform::OutPort(slave ? 0xA0 : 0x20, 0x0B);
    return platform::InPort(slave ? 0xA0 : 0x20);
  }
  static uint8_t Requests(bool slave) {
    platform::OutPort(slave ? 0xA0 : 0x20, 0x0A);
    return platform::InPort(slave ? 0xA0 : 0x20);
  }
  using Vectors = std::vector<uint8_t>;
};

TEST_F(PicModelTest, MaskedRequestWaitsAndIsTakenWhenUnmasked) {
  struct Row {
    uint8_t irq;
    uint8_t vector;
  };
  const Row rows[] = {{0, 0x08}, {3, 0x0B}, {4, 0x0C}, {7, 0x0F}, {8, 0x70}, {10, 0x72}, {15, 0x77}};
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.irq));
    platform::host::ResetMachine();
    platform::host::AttachInterruptControllers();
    platform::OutPort(0x21, 0xFF);
    platform::OutPort(0xA1, 0xFF);
    SetIrqLine(row.irq, true);
    EXPECT_EQ(DeliveredVectors(), Vectors{});
    if (row.irq >= 8) Unmask(2);
    Unmask(row.irq);
    EXPECT_EQ(DeliveredVectors(), Vectors{row.vector});
    SetIrqLine(row.irq, false);
  }
}

TEST_F(PicModelTest, SlaveRequestNeedsTheCascadeUnmaskedOnTheMaster) {
  platform::OutPort(0x21, 0xFF);
  Unmask(10);
  SetIrqLine(10, true);
  EXPECT_EQ(DeliveredVectors(), Vectors{});
  Unmask(2);
  EXPECT_EQ(DeliveredVectors(), Vectors{0x72});
}

TEST_F(PicModelTest, PendingRequestsAreTakenInFixedPriorityWithTheSlaveAtIrq2) {
  for (uint8_t irq : {3, 4, 5, 10}) Unmask(irq);
  Unmask(2);
  uint16_t flags = platform::DisableInterrupts();
  for (uint8_t irq : {5, 4, 10, 3}) SetIrqLine(irq, true);  // the devices hold their lines up
  EXPECT_EQ(DeliveredVectors(), Vectors{});
  EXPECT_EQ(Requests(false), 0x38 | 0x04);
  platform::RestoreFlags(flags);  // the BIOS's handlers send the EOIs
  EXPECT_EQ(DeliveredVectors(), (Vectors{0x72, 0x0B, 0x0C, 0x0D}));
  EXPECT_EQ(InService(false), 0x00);
  EXPECT_EQ(InService(true), 0x00);
}

TEST_F(PicModelTest, InServiceIrqBlocksItselfAndLowerOnesUntilItsEoi) {
  for (uint8_t irq : {3, 4, 5}) Unmask(irq);
  platform::SetVector(0x0C, kHandlerWithoutEoi);
  SetIrqLine(4, true);
  EXPECT_EQ(DeliveredVectors(), Vectors{0x0C});
  EXPECT_EQ(InService(false), 0x10);
  SetIrqLine(5, true);  // lower: waits
  EXPECT_EQ(DeliveredVectors(), Vectors{0x0C});
  Pulse(3);  // higher: taken at once, and the BIOS's handler ends it
  EXPECT_EQ(DeliveredVectors(), (Vectors{0x0C, 0x0B}));
  EXPECT_EQ(InService(false), 0x10);
  SetIrqLine(4, false);
  SetIrqLine(4, true);  // itself: waits too
  EXPECT_EQ(DeliveredVectors(), (Vectors{0x0C, 0x0B}));
  platform::OutPort(0x20, 0x20);  // the EOI for IRQ 4 lets the new IRQ 4 in before IRQ 5
  EXPECT_EQ(DeliveredVectors(), (Vectors{0x0C, 0x0B, 0x0C}));
  platform::OutPort(0x20, 0x20);
  EXPECT_EQ(DeliveredVectors(), (Vectors{0x0C, 0x0B, 0x0C, 0x0D}));
}

TEST_F(PicModelTest, SlaveIrqNeedsTheEoiOnBothControllers) {
  Unmask(2);
  Unmask(10);
  Unmask(11);
  platform::SetVector(0x72, kHandlerWithoutEoi);
  SetIrqLine(10, true);
  SetIrqLine(11, true);
  EXPECT_EQ(DeliveredVectors(), Vectors{0x72});
  EXPECT_EQ(InService(true), 0x04);
  EXPECT_EQ(InService(false), 0x04);
  platform::OutPort(0x20, 0x20);  // the master alone: the slave still holds IRQ 10 in service
  EXPECT_EQ(DeliveredVectors(), Vectors{0x72});
  platform::OutPort(0xA0, 0x20);  // the slave's EOI lets IRQ 11 out
  EXPECT_EQ(DeliveredVectors(), (Vectors{0x72, 0x73}));
}

TEST_F(PicModelTest, LineHeldHighIsOneRequestAndAWithdrawnOneIsForgotten) {
  Unmask(3);
  SetIrqLine(3, true);
  platform::InPort(0x21);
  platform::InPort(0x21);
  EXPECT_EQ(DeliveredVectors(), Vectors{0x0B});
  SetIrqLine(3, false);
  SetIrqLine(3, true);  // a new edge
  EXPECT_EQ(DeliveredVectors(), (Vectors{0x0B, 0x0B}));
  SetIrqLine(3, false);

  uint16_t flags = platform::DisableInterrupts();
  Pulse(3);  // gone again before the processor could take it
  EXPECT_EQ(Requests(false) & 0x08, 0x00);
  platform::OutPort(0x21, platform::InPort(0x21) | 0x10);
  SetIrqLine(4, true);  // masked: waits in the request register
  EXPECT_EQ(Requests(false) & 0x10, 0x10);
  platform::RestoreFlags(flags);
  EXPECT_EQ(DeliveredVectors(), (Vectors{0x0B, 0x0B}));
  Unmask(4);
  EXPECT_EQ(DeliveredVectors(), (Vectors{0x0B, 0x0B, 0x0C}));
}

TEST_F(PicModelTest, MaskRegistersReadBackAndOnlyTheBitsWritten) {
  for (uint8_t mask : {0x00, 0xA5, 0xFF}) {
    platform::OutPort(0x21, mask);
    platform::OutPort(0xA1, static_cast<uint8_t>(~mask));
    EXPECT_EQ(platform::InPort(0x21), mask);
    EXPECT_EQ(platform::InPort(0xA1), static_cast<uint8_t>(~mask));
  }
}

// The log of delivered vectors keeps the first 65536: a session that runs
// for hours takes no more memory for it than that.
TEST_F(PicModelTest, TheDeliveredLogStopsGrowingAtItsLimit) {
  Unmask(4);
  for (int i = 0; i < 70000; ++i) Pulse(4);
  ASSERT_EQ(DeliveredVectors().size(), 65536u);
  EXPECT_EQ(DeliveredVectors().back(), 0x0C);
  platform::host::ClearDeliveredVectors();
  Pulse(4);
  EXPECT_EQ(DeliveredVectors(), Vectors{0x0C}) << "taken again once cleared";
}

}  // namespace
