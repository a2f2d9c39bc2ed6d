// The platform's wait and the time-slice releases on the fixed clock: each
// lets the virtual time move to the machine's next event (a character sent
// or received), at the latest to the next timer tick.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/host_machine.h"
#include "platform/host/host_screen.h"
#include "platform/host/host_serial.h"
#include "platform/machine.h"
#include "platform/tick.h"
#include "support/line_timing.h"
#include "support/machine_fixture.h"

namespace {

// Three ways of giving up the time slice, one platform call and two interrupts, are held to the
// same timing on a clock that stands still until code idles. With nothing pending, a wait has to
// end on the next tick. With characters under way, it has to end when one character time has
// passed. Expected times are worked out here or taken from the line timing, so a wait that ends
// early or late shows in the virtual time.
constexpr uint16_t kCom1 = 0x3F8;
// The PC timer: 1193182 Hz, a tick every 65536 periods.
uint64_t FirstMillisecondOfTick(uint64_t tick) {
  // Linear search from zero with the division rounding down, which gives the first whole
  // millisecond inside the tick: tick 1 gives 55 (54.9 rounded up), tick 2 gives 110.
  uint64_t ms = 0;
  while (ms * 1193182 / 65536000 < tick) ++ms;
  return ms;
}

void IdleByInt15() {
  platform::Registers r{};
  r.ax = 0x1000;
  platform::CallInterrupt(0x15, r);
}
void IdleByInt2F() {
  platform::Registers r{};
  r.ax = 0x1680;
  platform::CallInterrupt(0x2F, r);
}

class MachineWaitTest : public FixedClockMachineTest {
 protected:
  struct Way {
    const char* name;
    void (*idle)();
  };
  const Way ways[3] = {{"platform wait", platform::IdleUntilNextEvent},
                       {"INT 15h 1000h", IdleByInt15},
                       {"INT 2Fh 1680h", IdleByInt2F}};
};

TEST_F(MachineWaitTest, WithNothingPendingTheWaitEndsAtTheNextTick) {
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    platform::host::SetFixedClock(2026, 3, 1, 12, 0, 0, 0);
    uint32_t tick = platform::TickCount();
    way.idle();
    EXPECT_EQ(platform::TickCount(), tick + 1);
    EXPECT_EQ(platform::host::VirtualMilliseconds(), FirstMillisecondOfTick(tick + 1));
    way.idle();
    EXPECT_EQ(platform::TickCount(), tick + 2);
  }
}

// Both characters are queued before the first wait, and each wait may let only one go. Two
// characters take about 2.1 ms, far less than a tick of 55 ms.
TEST_F(MachineWaitTest, TheWaitEndsWhenTheNextCharacterHasGone) {
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    platform::host::ResetMachine();
    platform::host::TestPeer* peer =
        platform::host::AddUartWithTestPeer(platform::host::UartModel::Uart16550A, kCom1, 4);
    // 0x83 opens the divisor latch, so the next two writes set divisor 12 (115200 / 12 = 9600).
    // Writing 0x03 closes the latch again; without that, 'a' would go into the divisor instead of
    // onto the line.
    platform::OutPort(kCom1 + 3, 0x83);
    platform::OutPort(kCom1 + 0, 12);
    platform::OutPort(kCom1 + 1, 0);
    platform::OutPort(kCom1 + 3, 0x03);
    platform::OutPort(kCom1 + 2, 0x01);
    platform::OutPort(kCom1, 'a');
    platform::OutPort(kCom1, 'b');
    uint64_t start = platform::host::MachineMicroseconds();
    way.idle();
    EXPECT_EQ(platform::host::PeerTakeSentText(peer), "a");
    EXPECT_NEAR(double(platform::host::MachineMicroseconds() - start), kExactChar9600, 1.0);
    way.idle();
    EXPECT_EQ(platform::host::PeerTakeSentText(peer), "b");
    // Measured from the same start, so an error in the first wait is not hidden by the second.
    EXPECT_NEAR(double(platform::host::MachineMicroseconds() - start), 2 * kExactChar9600, 1.0);
  }
}

TEST_F(MachineWaitTest, TheWaitEndsWhenTheNextCharacterHasCome) {
  platform::host::TestPeer* peer = platform::host::AttachFossilTestPeer(0);
  platform::Registers r{};
  r.ax = 0x00E3;  // 9600 8N1
  platform::CallInterrupt(0x14, r);
  platform::host::PeerInject(peer, std::string("z"));
  uint64_t start = platform::host::MachineMicroseconds();
  IdleByInt15();
  EXPECT_NEAR(double(platform::host::MachineMicroseconds() - start), kExactChar9600, 1.0);
  // The earlier call may have changed the registers, so the peek starts from clean ones. DX stays
  // 0, the port the peer is attached to.
  r = platform::Registers{};
  r.ax = 0x0C00;  // peek
  platform::CallInterrupt(0x14, r);
  EXPECT_EQ(r.ax, 'z');
  EXPECT_EQ(platform::host::TimeSliceReleases().int15, 1u);
}

}  // namespace
