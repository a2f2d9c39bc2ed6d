// The host's emulated PC: the I/O bus, the interrupt flag, the vector table,
// the software interrupts the kit issues, the fixed clock and the speaker.
#include "platform/host/host_machine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/host/host_screen.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "platform/tick.h"

namespace {

using platform::Registers;
using platform::host::Tone;

// The emulated machine is process-wide state behind free functions, so the fixture resets it on
// both sides of a test. The second reset matters because devices, hooks and handlers are given
// pointers to a test's locals, which are gone once its body returns.
class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::host::ResetMachine(); }
  void TearDown() override { platform::host::ResetMachine(); }
};

// A card with eight read/write registers that remembers every access.
struct RegisterCard {
  explicit RegisterCard(uint16_t at) : base(at) {}
  uint16_t base;
  // Zeroed, so a register nobody wrote reads 0x00 and can be told from the floating bus, which
  // reads 0xFF.
  uint8_t registers[8] = {};
  // Port numbers of the reads, in order. Writes are not logged here; they show up in registers.
  std::vector<uint16_t> reads;

  // A static member can be passed as a plain function pointer; the card comes back through ctx.
  // The port is absolute, so the index is the distance from base: 0x3FF - 0x3F8 = 7. That stays
  // inside the array only while the card is registered at its own base for at most 8 ports.
  static uint8_t Read(void* ctx, uint16_t port) {
    auto* card = static_cast<RegisterCard*>(ctx);
    card->reads.push_back(port);
    return card->registers[port - card->base];
  }
  static void Write(void* ctx, uint16_t port, uint8_t value) {
    auto* card = static_cast<RegisterCard*>(ctx);
    card->registers[port - card->base] = value;
  }
};

TEST_F(MachineTest, PortsReachTheDeviceThatClaimsThemAndUnclaimedPortsFloat) {
  RegisterCard com1{0x3F8};
  RegisterCard com2{0x2F8};
  // Claims 0x3F8 to 0x3FF. The context is the card's address, so the card has to outlive its
  // registration.
  ASSERT_TRUE(platform::host::RegisterIoDevice(0x3F8, 8, RegisterCard::Read, RegisterCard::Write, &com1));
  ASSERT_TRUE(platform::host::RegisterIoDevice(0x2F8, 8, RegisterCard::Read, RegisterCard::Write, &com2));

  // The last port of the first card, so an off-by-one in the range check would lose this write.
  platform::OutPort(0x3FF, 0x5A);
  platform::OutPort(0x2F9, 0x0F);
  platform::OutPort(0x400, 0x99);  // nobody there: ignored
  EXPECT_EQ(platform::InPort(0x3FF), 0x5A);
  EXPECT_EQ(platform::InPort(0x2F9), 0x0F);
  // Claimed but never written: the 0x00 comes from the card's array, not from the bus.
  EXPECT_EQ(platform::InPort(0x3F9), 0x00);
  // Exactly the two reads inside the first card's range, in order. The read of 0x2F9 went to the
  // other card.
  EXPECT_EQ(com1.reads, (std::vector<uint16_t>{0x3FF, 0x3F9}));
  // One port below the range, and after it one port above: both ends of the claim are exact.
  EXPECT_EQ(platform::InPort(0x3F7), 0xFF);
  EXPECT_EQ(platform::InPort(0x400), 0xFF);
  EXPECT_EQ(platform::InPort(0x3E8), 0xFF);

  // Gives back one range only; the next two checks show the first card gone and the second still
  // answering with its stored value.
  platform::host::UnregisterIoDevice(0x3F8, 8);
  EXPECT_EQ(platform::InPort(0x3FF), 0xFF);
  EXPECT_EQ(platform::InPort(0x2F9), 0x0F);
}

TEST_F(MachineTest, OverlappingAndEmptyClaimsAreRefused) {
  RegisterCard card{0x3F8};
  ASSERT_TRUE(platform::host::RegisterIoDevice(0x3F8, 8, RegisterCard::Read, RegisterCard::Write, &card));
  // 0x3FF to 0x400 shares just the card's last port, and the next claim, 0x3F0 to 0x3F8, just its
  // first. One shared port is enough to refuse.
  EXPECT_FALSE(platform::host::RegisterIoDevice(0x3FF, 2, RegisterCard::Read, RegisterCard::Write, &card));
  EXPECT_FALSE(platform::host::RegisterIoDevice(0x3F0, 9, RegisterCard::Read, RegisterCard::Write, &card));
  // A claim of no ports is refused even though it overlaps nothing.
  EXPECT_FALSE(platform::host::RegisterIoDevice(0x100, 0, RegisterCard::Read, RegisterCard::Write, &card));
  // Two ports from 0xFFFF would run past the end of the 16-bit port space, so the claim is refused
  // rather than wrapped to port 0.
  EXPECT_FALSE(platform::host::RegisterIoDevice(0xFFFF, 2, RegisterCard::Read, RegisterCard::Write, &card));
  EXPECT_TRUE(platform::host::RegisterIoDevice(0x3F0, 8, nullptr, nullptr, nullptr));  // adjacent is fine
  EXPECT_EQ(platform::InPort(0x3F0), 0xFF);  // a device without a reader reads as the floating bus
  // The device has no writer either; the write has to be dropped without calling a null pointer.
  platform::OutPort(0x3F0, 1);
  // A reset drops registered devices, so the port that the card answered floats again.
  platform::host::ResetMachine();
  EXPECT_EQ(platform::InPort(0x3F8), 0xFF);
}

TEST_F(MachineTest, PortAccessHookRunsAfterEveryAccess) {
  int accesses = 0;
  // The lambda captures nothing, which lets it convert to a function pointer; the counter travels
  // through the context argument.
  platform::host::SetPortAccessHook([](void* ctx) { ++*static_cast<int*>(ctx); }, &accesses);
  // No device claims these ports in this test, so the hook is shown to run for unclaimed reads and
  // writes too.
  platform::InPort(0x21);
  platform::OutPort(0x20, 0x20);
  EXPECT_EQ(accesses, 2);
  // A null hook switches the reporting off, and the count then stays at 2.
  platform::host::SetPortAccessHook(nullptr, nullptr);
  platform::InPort(0x21);
  EXPECT_EQ(accesses, 2);
}

// The pattern under test is the nested critical section: each DisableInterrupts returns the flags
// as they were before it, and RestoreFlags puts exactly those back. An inner section therefore
// cannot turn interrupts on while an outer one still needs them off.
TEST_F(MachineTest, SavedInterruptFlagNestsAndOnlyTheOuterRestoreEnables) {
  int enabledAgain = 0;
  platform::host::SetInterruptsEnabledHook([](void* ctx) { ++*static_cast<int*>(ctx); }, &enabledAgain);
  ASSERT_TRUE(platform::host::InterruptsEnabled());

  uint16_t outer = platform::DisableInterrupts();
  // Bit 9 of the x86 flags word is the interrupt flag; it is set here because interrupts were on
  // before the call.
  EXPECT_EQ(outer & 0x0200, 0x0200);
  EXPECT_FALSE(platform::host::InterruptsEnabled());
  uint16_t inner = platform::DisableInterrupts();
  EXPECT_EQ(inner & 0x0200, 0);
  // The inner copy was taken with the flag already off, so restoring it changes nothing and the
  // hook stays silent.
  platform::RestoreFlags(inner);
  EXPECT_FALSE(platform::host::InterruptsEnabled());
  EXPECT_EQ(enabledAgain, 0);
  platform::RestoreFlags(outer);
  EXPECT_TRUE(platform::host::InterruptsEnabled());
  // The hook runs on the change from off to on, once for the outer restore.
  EXPECT_EQ(enabledAgain, 1);

  platform::EnableInterrupts();  // already on: nothing was waiting for it
  EXPECT_EQ(enabledAgain, 1);
  platform::DisableInterrupts();
  platform::EnableInterrupts();
  EXPECT_TRUE(platform::host::InterruptsEnabled());
  EXPECT_EQ(enabledAgain, 2);
}

TEST_F(MachineTest, InterruptFlagIsOnWhenTheHookRuns) {
  // The hook sees the flag already on, so a handler it calls can save and
  // restore it as the real processor's interrupt entry would.
  bool seenOn = false;
  // The hook stores what it sees; seenOn starts false, so the check fails both when the flag is
  // still off and when the hook does not run.
  platform::host::SetInterruptsEnabledHook(
      [](void* ctx) { *static_cast<bool*>(ctx) = platform::host::InterruptsEnabled(); }, &seenOn);
  platform::DisableInterrupts();
  platform::EnableInterrupts();
  EXPECT_TRUE(seenOn);
}

TEST_F(MachineTest, VectorsStartAtDistinctBiosAddressesAndKeepWhatIsSet) {
  EXPECT_NE(platform::GetVector(0x0B), platform::GetVector(0x0C));
  // A vector is a 32-bit far pointer with the segment in the high word and the offset in the low
  // word; segment F000h is the BIOS ROM.
  EXPECT_EQ(platform::GetVector(0x0C) >> 16, 0xF000u);
  EXPECT_EQ(platform::GetVector(0x0C), platform::host::DefaultVector(0x0C));
  // Reads as 1234:5678. The checks after it show that only this entry changed.
  platform::SetVector(0x0C, 0x12345678u);
  EXPECT_EQ(platform::GetVector(0x0C), 0x12345678u);
  EXPECT_EQ(platform::GetVector(0x0B), platform::host::DefaultVector(0x0B));
  platform::host::ResetMachine();
  EXPECT_EQ(platform::GetVector(0x0C), platform::host::DefaultVector(0x0C));
}

// Issues one software interrupt and returns the registers it left. Each register starts with a
// different value, so one that is overwritten or swapped shows up. The initializer is positional:
// AX comes first, BX second, ES ninth and the flags last. The flags start as 0x0202, interrupts on
// and carry clear.
Registers Call(uint8_t number, uint16_t ax) {
  Registers r{ax, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x7777, 0x8888, 0x6666, 0x0202};
  platform::CallInterrupt(number, r);
  return r;
}

TEST_F(MachineTest, SoftwareInterruptsAnswerAsDosAndAnAtBiosDo) {
  // One call and what must come back: the AX passed in, then AX and the flags after the call.
  struct Case {
    uint8_t number;
    uint16_t ax;
    uint16_t axAfter;
    uint16_t flagsAfter;
  };
  // Set explicitly, so the first row does not depend on the environment setting that supplies the
  // default.
  platform::host::SetAnsiDriverInstalled(true);
  const Case cases[] = {
      {0x2F, 0x1A00, 0x1AFF, 0x0202},  // ANSI driver installed
      {0x2F, 0x1680, 0x1600, 0x0202},  // time slice released, supported
      {0x2F, 0x1234, 0x1234, 0x0202},  // anything else: unchanged
      {0x15, 0x1000, 0x1000, 0x0202},  // time slice released
      {0x15, 0xC000, 0x8600, 0x0203},  // no configuration table: carry, AH 86h
      {0x14, 0x0400, 0x0400, 0x0202},  // BIOS serial service, no FOSSIL
      {0x21, 0x3000, 0x3000, 0x0202},
  };
  for (const Case& c : cases) {
    Registers r = Call(c.number, c.ax);
    EXPECT_EQ(r.ax, c.axAfter) << std::hex << int(c.number) << " " << c.ax;
    EXPECT_EQ(r.flags, c.flagsAfter) << std::hex << int(c.number) << " " << c.ax;
    // BX and ES must survive all the calls in the table, including the one that fails with carry.
    EXPECT_EQ(r.bx, 0x1111);
    EXPECT_EQ(r.es, 0x6666);
  }
  platform::host::SetAnsiDriverInstalled(false);
  // Without the driver the installation check leaves AX as it was, which is how a caller sees that
  // nobody answered.
  EXPECT_EQ(Call(0x2F, 0x1A00).ax, 0x1A00);
}

TEST_F(MachineTest, TimeSliceReleasesAreCountedPerInterrupt) {
  Call(0x15, 0x1000);
  Call(0x2F, 0x1680);
  Call(0x15, 0x1000);
  // Same interrupt, but an installation check and not a release, so int2F stays at 1.
  Call(0x2F, 0x1A00);
  platform::host::TimeSliceCounts counts = platform::host::TimeSliceReleases();
  EXPECT_EQ(counts.int15, 2u);
  EXPECT_EQ(counts.int2F, 1u);
  platform::host::ResetMachine();
  EXPECT_EQ(platform::host::TimeSliceReleases().int15, 0u);
}

// Relies on the fixture's reset to drop a driver choice forced by an earlier test. The answer
// follows the variable from one call to the next, without a reset in between.
TEST_F(MachineTest, AnsiDriverDefaultComesFromTheEnvironment) {
  setenv("GANTRY_ANSI_DRIVER", "1", 1);
  EXPECT_EQ(Call(0x2F, 0x1A00).ax, 0x1AFF);
  setenv("GANTRY_ANSI_DRIVER", "0", 1);
  EXPECT_EQ(Call(0x2F, 0x1A00).ax, 0x1A00);
  platform::host::SetAnsiDriverInstalled(true);  // a test's choice wins
  EXPECT_EQ(Call(0x2F, 0x1A00).ax, 0x1AFF);
  // Drops the forced choice, so the variable, still "0", decides again.
  platform::host::UseDefaultAnsiDriver();
  EXPECT_EQ(Call(0x2F, 0x1A00).ax, 0x1A00);
  // Needed for the last check, which tests the unset case, and it also keeps the setting from
  // reaching later tests.
  unsetenv("GANTRY_ANSI_DRIVER");
  EXPECT_EQ(Call(0x2F, 0x1A00).ax, 0x1AFF) << "installed unless the setting says otherwise";
}

TEST_F(MachineTest, ResidentHandlerTakesOverItsInterrupt) {
  struct Fossil {
    int calls = 0;
  } fossil;
  // A handler works on the caller's registers by reference, so what it stores in AX is what Call
  // returns.
  platform::host::SetInterruptHandler(
      0x14,
      [](void* ctx, Registers& r) {
        ++static_cast<Fossil*>(ctx)->calls;
        // Function 04h in AH is the FOSSIL initialization call, and 1954h is that standard's sign
        // that a driver is present.
        if ((r.ax >> 8) == 0x04) r.ax = 0x1954;
      },
      &fossil);
  EXPECT_EQ(Call(0x14, 0x0400).ax, 0x1954);
  EXPECT_EQ(fossil.calls, 1);
  // Replacing the handler replaces the built-in service as a whole, including its count of
  // released time slices.
  platform::host::SetInterruptHandler(
      0x2F, [](void*, Registers& r) { r.ax = 0; }, nullptr);
  EXPECT_EQ(Call(0x2F, 0x1680).ax, 0);
  EXPECT_EQ(platform::host::TimeSliceReleases().int2F, 0u);  // the built-in answer did not run
  // A null handler brings the built-in service back: AX returns unchanged, as with no FOSSIL
  // loaded.
  platform::host::SetInterruptHandler(0x14, nullptr, nullptr);
  EXPECT_EQ(Call(0x14, 0x0400).ax, 0x0400);
}

TEST_F(MachineTest, ModelByteIsAnAt) {
  // F000:FFFE is where a PC BIOS keeps its model byte; FCh stands for the AT.
  EXPECT_EQ(platform::ReadFarByte(0xF000, 0xFFFE), 0xFC);
  platform::host::SetBiosModelByte(0xFE);
  EXPECT_EQ(platform::ReadFarByte(0xF000, 0xFFFE), 0xFE);
  platform::host::ResetMachine();
  EXPECT_EQ(platform::ReadFarByte(0xF000, 0xFFFE), 0xFC);
}

TEST_F(MachineTest, FarMemoryIsOneMegabyteAddressedBySegmentAndOffset) {
  // The linear address is segment * 16 + offset, here 0x12340 + 0x10 = 0x12350. The reads below
  // reach the same two bytes by other names: 1235:0001 is 0x12351 and 1000:2350 is 0x12350.
  platform::WriteFarWord(0x1234, 0x0010, 0xBEEF);
  EXPECT_EQ(platform::ReadFarByte(0x1234, 0x0010), 0xEF) << "low byte first";
  EXPECT_EQ(platform::ReadFarByte(0x1235, 0x0001), 0xBE) << "1235:0001 is the same address as 1234:0011";
  EXPECT_EQ(platform::ReadFarWord(0x1000, 0x2350), 0xBEEF);

  // 0xFFFF0 + 0x10 = 0x100000, one past the last byte, and the address is cut to 20 bits.
  platform::WriteFarByte(0xFFFF, 0x0010, 0x5A);  // past the first megabyte: wraps to 0000:0000
  EXPECT_EQ(platform::ReadFarByte(0x0000, 0x0000), 0x5A);

  // The low byte 22h lands at 2000:FFFF and the high byte 11h at 2000:0000, not at 3000:0000,
  // because the offset is a 16-bit value.
  platform::WriteFarWord(0x2000, 0xFFFF, 0x1122);  // a word at offset FFFFh wraps inside its segment
  EXPECT_EQ(platform::ReadFarByte(0x2000, 0xFFFF), 0x22);
  EXPECT_EQ(platform::ReadFarByte(0x2000, 0x0000), 0x11);
  EXPECT_EQ(platform::ReadFarWord(0x2000, 0xFFFF), 0x1122);

  EXPECT_EQ(platform::ReadFarByte(0x9000, 0x1234), 0x00) << "memory never written reads 0";
  platform::host::ResetMachine();
  EXPECT_EQ(platform::ReadFarWord(0x1234, 0x0010), 0x0000);
}

TEST_F(MachineTest, BiosRomIgnoresWrites) {
  platform::WriteFarByte(0xF000, 0xFFFE, 0x00);
  // FFFF:000E is 0xFFFFE, the same linear address as F000:FFFE, so the protection has to go by
  // linear address and not by segment.
  platform::WriteFarWord(0xFFFF, 0x000E, 0x0000);  // the model byte by another name
  platform::WriteFarByte(0xF000, 0x1000, 0x77);
  EXPECT_EQ(platform::ReadFarByte(0xF000, 0xFFFE), 0xFC);
  EXPECT_EQ(platform::ReadFarByte(0xF000, 0x1000), 0x00);
  // 0xEFFF0 + 0x0F = 0xEFFFF, while the ROM begins at 0xF0000.
  platform::WriteFarByte(0xEFFF, 0x000F, 0x77);  // the last byte below the ROM is RAM
  EXPECT_EQ(platform::ReadFarByte(0xEFFF, 0x000F), 0x77);
}

TEST_F(MachineTest, ConfigurationServiceIsMissingOnAnAt) {
  // ES and BX go in as zero, so a table address handed out despite the failure would be seen.
  Registers r{0xC000, 0, 0x2222, 0x3333, 0x4444, 0x5555, 0x7777, 0x8888, 0, 0x0202};
  platform::CallInterrupt(0x15, r);
  EXPECT_EQ(r.ax >> 8, 0x86);
  EXPECT_EQ(r.flags & 1, 1) << "carry set";
  EXPECT_EQ(r.es, 0);
  EXPECT_EQ(r.bx, 0);
}

// The service answers with a table address in ES:BX. The checks use three of its fields: the
// length word at offset 0, the model at offset 2 and the submodel at offset 3.
TEST_F(MachineTest, ConfigurationTableHoldsTheModelAndSubmodelSet) {
  struct Case {
    uint8_t model, submodel;
  };
  const Case cases[] = {{0xFC, 0x04}, {0xFC, 0x00}, {0xF8, 0x09}, {0xFA, 0x80}};
  for (const Case& c : cases) {
    platform::host::SetSystemConfiguration(c.model, c.submodel);
    // Carry goes in set and ES:BX goes in as zero, so a service that does nothing cannot pass for
    // one that succeeded.
    Registers r{0xC000, 0, 0x2222, 0x3333, 0x4444, 0x5555, 0x7777, 0x8888, 0, 0x0203};
    platform::CallInterrupt(0x15, r);
    EXPECT_EQ(r.ax >> 8, 0x00);
    EXPECT_EQ(r.flags & 1, 0) << "carry clear";
    EXPECT_FALSE(r.es == 0 && r.bx == 0);
    EXPECT_GE(platform::ReadFarWord(r.es, r.bx), 4) << "the table's length word covers model and submodel";
    EXPECT_EQ(platform::ReadFarByte(r.es, static_cast<uint16_t>(r.bx + 2)), c.model);
    EXPECT_EQ(platform::ReadFarByte(r.es, static_cast<uint16_t>(r.bx + 3)), c.submodel);
    platform::WriteFarByte(r.es, static_cast<uint16_t>(r.bx + 2), 0x00);  // the table is in the ROM
    EXPECT_EQ(platform::ReadFarByte(r.es, static_cast<uint16_t>(r.bx + 2)), c.model);
  }
  // Without a table the service fails with AH 86h again, as it did before one was set.
  platform::host::RemoveSystemConfiguration();
  EXPECT_EQ(Call(0x15, 0xC000).ax, 0x8600);
  platform::host::SetSystemConfiguration(0xFC, 0x04);
  platform::host::ResetMachine();
  EXPECT_EQ(Call(0x15, 0xC000).flags & 1, 1) << "a reset machine is an AT again";
}

// Segment 0040h is the BIOS data area. The mode is at 49h, the columns at 4Ah, the page size at
// 4Ch, the page start at 4Eh, the cursor at 50h, the CRTC port at 63h and the last row number at
// 84h.
TEST_F(MachineTest, BiosDataAreaShowsTheTextScreen) {
  struct Case {
    uint8_t mode;
    // The page size is rounded up from the bytes shown: 40 * 25 * 2 = 2000 becomes 0x0800, and 80
    // * 25 * 2 = 4000 becomes 0x1000.
    uint16_t columns, pageSize, crtcPort;
  };
  const Case cases[] = {
      {0, 40, 0x0800, 0x3D4}, {1, 40, 0x0800, 0x3D4}, {2, 80, 0x1000, 0x3D4},
      {3, 80, 0x1000, 0x3D4}, {7, 80, 0x1000, 0x3B4},
  };
  // The fixture calls only ResetMachine, so the screen is reset by hand here and again at the end.
  platform::host::ScreenReset();
  for (const Case& c : cases) {
    platform::SetTextMode(c.mode);
    platform::GotoXY(7, 4);
    EXPECT_EQ(platform::ReadFarByte(0x0040, 0x0049), c.mode);
    EXPECT_EQ(platform::ReadFarWord(0x0040, 0x004A), c.columns) << int(c.mode);
    EXPECT_EQ(platform::ReadFarWord(0x0040, 0x004C), c.pageSize) << int(c.mode);
    EXPECT_EQ(platform::ReadFarWord(0x0040, 0x004E), 0);
    EXPECT_EQ(platform::ReadFarWord(0x0040, 0x0050), 0x0306) << "row 3, column 6 counted from 0";
    EXPECT_EQ(platform::ReadFarWord(0x0040, 0x0063), c.crtcPort) << int(c.mode);
    // The byte holds the number of rows less one, 25 - 1.
    EXPECT_EQ(platform::ReadFarByte(0x0040, 0x0084), 24);
  }
  platform::SetWindow(11, 6, 30, 10);
  platform::GotoXY(2, 3);
  // Column 11 + 2 - 1 = 12 and row 6 + 3 - 1 = 8; counted from 0 they are 0x0B and 0x07, with the
  // row in the high byte.
  EXPECT_EQ(platform::ReadFarWord(0x0040, 0x0050), 0x070B) << "absolute, not inside the window";
  platform::host::ScreenReset();
}

TEST_F(MachineTest, BiosDataAreaTickIsTheMachinesTick) {
  // With a fixed clock no tick can pass between reading the low word, the high word and TickCount;
  // time moves only by the Delay in the loop.
  platform::host::SetFixedClock(1997, 1, 5, 12, 0, 0, 0);
  for (int step = 0; step < 3; ++step) {
    uint32_t bda = platform::ReadFarWord(0x0040, 0x006C) |
                   (static_cast<uint32_t>(platform::ReadFarWord(0x0040, 0x006E)) << 16);
    EXPECT_EQ(bda, platform::TickCount());
    platform::Delay(1000);
  }
  // The fixture does not put the clock back, so the test does.
  platform::host::UseRealClock();
}

// A resident service that fills the buffer at ES:DI through far memory, as a
// real-mode driver would, and remembers what it found there first.
struct BufferService {
  // Length of the caller's buffer. Serve fills this many bytes but reads four first, so it must be
  // at least 4 for those reads to stay inside the buffer.
  uint16_t size = 0;
  uint8_t seen[4] = {};
  uint8_t* resolved = nullptr;
  uint8_t* resolvedTooLong = nullptr;
  uint8_t* resolvedByAlias = nullptr;

  static void Serve(void* ctx, Registers& r) {
    auto* service = static_cast<BufferService*>(ctx);
    // Reading comes before filling, otherwise the caller's bytes would be lost before they could
    // be recorded.
    for (uint16_t i = 0; i < 4; ++i)
      service->seen[i] = platform::ReadFarByte(r.es, static_cast<uint16_t>(r.di + i));
    for (uint16_t i = 0; i < service->size; ++i)
      platform::WriteFarByte(r.es, static_cast<uint16_t>(r.di + i), static_cast<uint8_t>(0xA0 + i));
    service->resolved = platform::host::ResolveFarBuffer(r.es, r.di, service->size);
    // One byte more than the caller passed; the test expects null, so a range that runs over the
    // end of the buffer does not resolve.
    service->resolvedTooLong =
        platform::host::ResolveFarBuffer(r.es, r.di, static_cast<uint16_t>(service->size + 1));
    // The same address named with the offset's paragraphs in the segment.
    service->resolvedByAlias = platform::host::ResolveFarBuffer(static_cast<uint16_t>(r.es + (r.di >> 4)),
                                                                static_cast<uint16_t>((r.di & 0x0F) + 2), 3);
    r.ax = 0;
  }
};

TEST_F(MachineTest, ResidentServiceReachesTheBufferAtEsDi) {
  uint8_t frame[12];
  std::memset(frame, 0xEE, sizeof frame);  // canaries around the eight bytes passed
  uint8_t* buffer = frame + 2;
  buffer[0] = 1;
  buffer[1] = 2;
  buffer[2] = 3;
  buffer[3] = 4;
  BufferService service;
  service.size = 8;
  platform::host::SetInterruptHandler(0x14, BufferService::Serve, &service);
  // ES and DI are zero here; CallInterruptWithBuffer supplies the address, which the test reads
  // back from r afterwards. Serve looks at neither AX nor CX.
  Registers r{0x1800, 0, 8, 0, 0, 0, 0, 0x8888, 0, 0x0202};
  platform::CallInterruptWithBuffer(0x14, r, buffer, 8);

  EXPECT_EQ(std::vector<uint8_t>(service.seen, service.seen + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(std::vector<uint8_t>(frame, frame + 12),
            (std::vector<uint8_t>{0xEE, 0xEE, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xEE, 0xEE}));
  // The resolved pointer is the caller's own buffer, so a handler that uses it works on the
  // original bytes and not on a copy.
  EXPECT_EQ(service.resolved, buffer);
  EXPECT_EQ(service.resolvedTooLong, nullptr);
  EXPECT_EQ(service.resolvedByAlias, buffer + 2);
  EXPECT_EQ(r.ds, 0x8888) << "DS is passed as given";

  // After the call the address is plain memory again and nothing resolves.
  uint16_t es = r.es, di = r.di;
  EXPECT_EQ(platform::host::ResolveFarBuffer(es, di, 1), nullptr);
  // The address now leads to emulated memory, so the caller's first byte keeps the A0h the service
  // wrote.
  platform::WriteFarByte(es, di, 0x33);
  EXPECT_EQ(buffer[0], 0xA0);
}

// The handler for 14h makes a second buffer call while its own is still open. The inner handler
// must see the inner bytes, and once it returns the outer address must lead to the outer buffer
// again.
TEST_F(MachineTest, NestedBufferCallShowsItsOwnBufferUntilItReturns) {
  struct Relay {
    uint8_t inner[2] = {0x10, 0x20};
    uint8_t innerSeen = 0, outerSeenAfter = 0;
  } relay;
  // Reports the first byte it finds at ES:DI in BX. Inner BX starts at 0, so the expected 0x10 can
  // only come from that read.
  platform::host::SetInterruptHandler(
      0x2F, [](void*, Registers& r) { r.bx = platform::ReadFarByte(r.es, r.di); }, nullptr);
  platform::host::SetInterruptHandler(
      0x14,
      [](void* ctx, Registers& r) {
        auto* relay = static_cast<Relay*>(ctx);
        Registers inner{0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0202};
        platform::CallInterruptWithBuffer(0x2F, inner, relay->inner, 2);
        relay->innerSeen = static_cast<uint8_t>(inner.bx);
        // Read after the inner call has returned, which is when a mapping that was not put back
        // would show.
        relay->outerSeenAfter = platform::ReadFarByte(r.es, r.di);
      },
      &relay);
  uint8_t outer[3] = {0x77, 0x78, 0x79};
  Registers r{0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0202};
  platform::CallInterruptWithBuffer(0x14, r, outer, 3);
  EXPECT_EQ(relay.innerSeen, 0x10);
  EXPECT_EQ(relay.outerSeenAfter, 0x77);
}

// Tests here fix the process-wide clock themselves; TearDown frees it even when a failed ASSERT
// leaves the body early.
class FixedClockTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::host::UseRealClock(); }
};

// Delay takes 16 bits, at most 65535 ms, so longer waits go out in pieces of 60000. A day,
// 86400000 ms, becomes 1440 calls. The remainder is at most 60000, so the cast loses nothing, and
// a wait of 0 is still passed on as one Delay(0).
void DelayLong(uint32_t milliseconds) {
  while (milliseconds > 60000) {
    platform::Delay(60000);
    milliseconds -= 60000;
  }
  platform::Delay(static_cast<uint16_t>(milliseconds));
}

TEST_F(FixedClockTest, DelaysAdvanceTheFixedClockAcrossMinutesHoursDaysAndYears) {
  struct Case {
    int start[7];  // year, month, day, hour, minute, second, hundredths
    uint32_t delayMs;
    int end[7];
    int dayOfWeekBefore, dayOfWeekAfter;
  };
  // Each row crosses a different carry. In the second, 1234 ms shows as 1 second and 23
  // hundredths, the last 4 ms being below what the time can show. The last row's 31 days are
  // 2678400000 ms, which fits uint32_t but not a signed 32-bit value. Weekdays count from 0 for
  // Sunday.
  const Case cases[] = {
      {{1997, 1, 5, 9, 30, 0, 0}, 0, {1997, 1, 5, 9, 30, 0, 0}, 0, 0},  // Sunday January 5, 1997
      {{1997, 1, 5, 9, 30, 0, 0}, 1234, {1997, 1, 5, 9, 30, 1, 23}, 0, 0},
      {{1997, 1, 5, 9, 59, 59, 99}, 10, {1997, 1, 5, 10, 0, 0, 0}, 0, 0},
      {{1997, 1, 5, 23, 59, 59, 50}, 600, {1997, 1, 6, 0, 0, 0, 10}, 0, 1},
      {{1996, 2, 28, 23, 59, 0, 0}, 60000, {1996, 2, 29, 0, 0, 0, 0}, 3, 4},  // leap year
      {{1997, 2, 28, 23, 59, 0, 0}, 60000, {1997, 3, 1, 0, 0, 0, 0}, 5, 6},
      {{1999, 12, 31, 23, 59, 59, 99}, 10, {2000, 1, 1, 0, 0, 0, 0}, 5, 6},
      {{2000, 2, 28, 12, 0, 0, 0}, 86400000u, {2000, 2, 29, 12, 0, 0, 0}, 1, 2},
      {{1996, 7, 5, 8, 0, 0, 0}, 31u * 86400000u, {1996, 8, 5, 8, 0, 0, 0}, 5, 1},
  };
  for (const Case& c : cases) {
    platform::host::SetFixedClock(c.start[0], c.start[1], c.start[2], c.start[3], c.start[4], c.start[5],
                                  c.start[6]);
    EXPECT_EQ(platform::GetDate().dayOfWeek, c.dayOfWeekBefore)
        << c.start[0] << "-" << c.start[1] << "-" << c.start[2];
    DelayLong(c.delayMs);
    // Equal to this row's delay alone, so setting the clock also restarts the count of virtual
    // milliseconds.
    EXPECT_EQ(platform::host::VirtualMilliseconds(), c.delayMs);
    platform::DosDate date = platform::GetDate();
    platform::DosTime time = platform::GetTime();
    // Same field order as start and end, so one loop can compare them.
    int got[7] = {date.year, date.month, date.day, time.hour, time.minute, time.second, time.hundredths};
    for (int i = 0; i < 7; ++i)
      EXPECT_EQ(got[i], c.end[i]) << "field " << i << " of " << c.start[0] << "-" << c.start[1];
    EXPECT_EQ(date.dayOfWeek, c.dayOfWeekAfter);
  }
}

TEST_F(FixedClockTest, EnvironmentFixesTheClockAtSessionStart) {
  // Both variables have to be in place before ScreenSessionBegin, which applies them.
  setenv("GANTRY_CLOCK", "2001-09-08 07:06:05.43", 1);
  setenv("GANTRY_SCREEN", "none", 1);
  platform::host::ScreenSessionBegin();
  platform::DosDate date = platform::GetDate();
  platform::DosTime time = platform::GetTime();
  // 43 hundredths plus 570 ms makes exactly one second, so the later reading is 06.00.
  platform::Delay(570);
  platform::DosTime later = platform::GetTime();
  // The session is closed and the variables removed before the checks, which work on the saved
  // readings.
  platform::host::ScreenSessionEnd();
  unsetenv("GANTRY_CLOCK");
  unsetenv("GANTRY_SCREEN");
  EXPECT_EQ(date.year, 2001);
  EXPECT_EQ(date.month, 9);
  EXPECT_EQ(date.day, 8);
  EXPECT_EQ(date.dayOfWeek, 6);
  EXPECT_EQ(time.hour, 7);
  EXPECT_EQ(time.minute, 6);
  EXPECT_EQ(time.second, 5);
  EXPECT_EQ(time.hundredths, 43);
  EXPECT_EQ(later.second, 6);
  EXPECT_EQ(later.hundredths, 0);
}

TEST_F(FixedClockTest, ToneLogHoldsEachToneWithItsStartAndLength) {
  platform::host::SetFixedClock(1997, 1, 5, 12, 0, 0, 0);
  platform::host::ClearToneLog();
  platform::Delay(20);
  platform::Sound(400);
  platform::Delay(150);
  // At 20 + 150 = 170 ms this both closes the 400 Hz entry and opens its own. NoSound at 270 and a
  // pause of 50 then put the third tone at 320.
  platform::Sound(300);  // the next tone ends the one before
  platform::Delay(100);
  platform::NoSound();
  platform::Delay(50);
  platform::NoSound();  // nothing sounding: nothing logged
  platform::Sound(1000);
  platform::Delay(30);
  // The log includes the tone still sounding, although no NoSound has closed it.
  const std::vector<Tone>& log = platform::host::ToneLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].hertz, 400);
  EXPECT_EQ(log[0].startMs, 20u);
  EXPECT_EQ(log[0].durationMs, 150u);
  EXPECT_EQ(log[1].hertz, 300);
  EXPECT_EQ(log[1].startMs, 170u);
  EXPECT_EQ(log[1].durationMs, 100u);
  EXPECT_EQ(log[2].hertz, 1000);
  EXPECT_EQ(log[2].startMs, 320u);
  EXPECT_EQ(log[2].durationMs, 30u);  // still sounding: its length so far
  platform::host::ClearToneLog();
  EXPECT_TRUE(platform::host::ToneLog().empty());
}

TEST(RealClock, DateAndTimeAreTheHostsLocalTime) {
  platform::host::UseRealClock();
  // The platform reads CLOCK_REALTIME; time() may read a coarser copy of it
  // that still shows the last second, so the bounds come from the same clock.
  auto Now = [] {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec;
  };
  // The platform's readings are bracketed by two of the same clock. When both show the same
  // second, the date and time between them belong to it and can be compared field by field.
  time_t before = Now();
  platform::DosDate date = platform::GetDate();
  platform::DosTime time = platform::GetTime();
  time_t after = Now();
  tm local{};
  localtime_r(&before, &local);
  if (before != after) GTEST_SKIP() << "the second changed during the reading";
  EXPECT_EQ(date.year, local.tm_year + 1900);
  EXPECT_EQ(date.month, local.tm_mon + 1);
  EXPECT_EQ(date.day, local.tm_mday);
  EXPECT_EQ(date.dayOfWeek, local.tm_wday);
  EXPECT_EQ(time.hour, local.tm_hour);
  EXPECT_EQ(time.minute, local.tm_min);
  EXPECT_EQ(time.second, local.tm_sec);
  // Virtual time belongs to the fixed clock; with the real one it stays at 0.
  EXPECT_EQ(platform::host::VirtualMilliseconds(), 0u);
}

}  // namespace
