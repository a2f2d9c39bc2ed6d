// The emulated FOSSIL driver on INT 14h: the services a revision 5 driver
// answers, over a test peer on the fixed clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/host_machine.h"
#include "platform/host/host_screen.h"
#include "platform/host/host_serial.h"
#include "platform/machine.h"
#include "support/line_timing.h"
#include "support/machine_fixture.h"

namespace {

using platform::Registers;
using platform::host::ModemLine;
using platform::host::TestPeer;

constexpr uint8_t k9600Line = 0xE3;  // 9600 baud, no parity, 1 stop bit, 8 data bits

class FossilTest : public FixedClockMachineTest {
 protected:
  // Makes one INT 14h call with the service in AH and the port in DX, and returns the registers as
  // the driver left them. An AX that still equals what went in means that nothing answered.
  static Registers Call(uint8_t function, uint8_t al = 0, uint16_t port = 0, uint16_t cx = 0) {
    Registers r{};
    r.ax = static_cast<uint16_t>((function << 8) | al);
    r.dx = port;
    r.cx = cx;
    platform::CallInterrupt(0x14, r);
    return r;
  }
  // The peer comes first, because without one no driver answers on the port. Service 04h then
  // initialises it and 00h sets the line.
  TestPeer* Open(uint8_t line = k9600Line) {
    TestPeer* peer = platform::host::AttachFossilTestPeer(0);
    Call(0x04);
    Call(0x00, line);
    return peer;
  }
};

TEST_F(FossilTest, InitialiseAnswersTheSignatureOnlyWhereADriverServesThePort) {
  struct Row {
    bool installed;
    uint16_t port;
    uint16_t ax;
  };
  // 0400h is the call's own AX coming back untouched. The last row has a driver, but it serves
  // port 0 and not port 1.
  const Row rows[] = {{false, 0, 0x0400}, {true, 0, 0x1954}, {true, 1, 0x0400}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.installed << " port " << row.port);
    // Removes the peer of the row before, which would otherwise still be answering.
    platform::host::ResetMachine();
    TestPeer* peer = row.installed ? platform::host::AttachFossilTestPeer(0) : nullptr;
    Registers r = Call(0x04, 0, row.port);
    EXPECT_EQ(r.ax, row.ax);
    if (row.ax == 0x1954) {
      EXPECT_EQ(r.bx >> 8, 5);       // revision 5
      EXPECT_GE(r.bx & 0xFF, 0x1B);  // up to driver information at least
      EXPECT_TRUE(platform::host::PeerOutputs(peer).dtr);
    }
  }
  platform::host::ResetMachine();
  EXPECT_FALSE(platform::host::FossilInstalled());
  EXPECT_EQ(Call(0x04).ax, 0x0400);
}

TEST_F(FossilTest, SetLineByteGivesRateParityStopAndDataBits) {
  struct Row {
    uint8_t al;
    uint32_t baud;
    char parity;
    uint8_t stopBits, dataBits;
  };
  // Bits 7-5 are the rate, 4-3 the parity, 2 the stop bits and 1-0 the data bits less five. FAh is
  // 111 11 0 10: 9600, even, one stop bit, seven data bits. Rate codes 000 and 001 stand for 19200
  // and 38400, not for the lowest rates.
  const Row rows[] = {
      {0x03, 19200, 'N', 1, 8}, {0x23, 38400, 'N', 1, 8}, {0x43, 300, 'N', 1, 8},  {0x63, 600, 'N', 1, 8},
      {0x83, 1200, 'N', 1, 8},  {0xA3, 2400, 'N', 1, 8},  {0xC3, 4800, 'N', 1, 8}, {0xE3, 9600, 'N', 1, 8},
      {0xEB, 9600, 'O', 1, 8},  {0xFA, 9600, 'E', 1, 7},  {0x87, 1200, 'N', 2, 8}, {0xA0, 2400, 'N', 1, 5},
  };
  TestPeer* peer = Open();
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << int(row.al));
    Registers r = Call(0x00, row.al);
    EXPECT_EQ(r.ax, Call(0x03).ax);  // answers the status
    platform::host::LineFormat format = platform::host::PeerLineFormat(peer);
    EXPECT_EQ(format.baud, row.baud);
    EXPECT_EQ(format.parity, row.parity);
    EXPECT_EQ(format.stopBits, row.stopBits);
    EXPECT_EQ(format.dataBits, row.dataBits);
  }
}

TEST_F(FossilTest, StatusShowsCarrierDataAndOutputRoomAndIsNeverZero) {
  TestPeer* peer = Open();
  Registers r = Call(0x03);
  EXPECT_EQ(r.ax & 0x00FF & 0x88, 0x08);  // AL bit 3 always, no carrier yet
  // In AH, 40h means that the output is empty, 20h that it has room and 01h that input is waiting.
  // The shift binds tighter than the AND, so the mask applies to AH.
  EXPECT_EQ(r.ax >> 8 & 0x61, 0x60);      // output empty with room, nothing in
  platform::host::PeerSetLine(peer, ModemLine::Dcd, true);
  EXPECT_EQ(Call(0x03).ax & 0x88, 0x88);
  platform::host::PeerInject(peer, std::string("x"));
  // An injected byte travels at the line rate and counts as received only after one character
  // time.
  platform::host::RunMachineFor(kChar9600);
  EXPECT_EQ(Call(0x03).ax >> 8 & 0x01, 0x01);
  Call(0x0B, 'y');
  EXPECT_EQ(Call(0x03).ax >> 8 & 0x60, 0x20);  // room, not empty
}

TEST_F(FossilTest, BytesGoOutAtTheLineRate) {
  TestPeer* peer = Open();
  EXPECT_EQ(Call(0x0B, 'A').ax, 1);
  Registers r = Call(0x01, 'B');
  EXPECT_EQ(r.ax >> 8 & 0x80, 0);
  // One microsecond short of a character nothing may have arrived; the next microsecond completes
  // 'A'. 'B' waits behind it and needs a full character time of its own.
  platform::host::RunMachineFor(kChar9600 - 1);
  EXPECT_EQ(platform::host::PeerTakeSentText(peer), "");
  platform::host::RunMachineFor(1);
  EXPECT_EQ(platform::host::PeerTakeSentText(peer), "A");
  platform::host::RunMachineFor(kChar9600);
  EXPECT_EQ(platform::host::PeerTakeSentText(peer), "B");
}

TEST_F(FossilTest, ReceiveWithWaitLetsTimePassUntilTheByteIsIn) {
  TestPeer* peer = Open();
  platform::host::PeerInject(peer, std::string("qr"));
  uint64_t start = platform::host::MachineMicroseconds();
  // Nothing has arrived when the call is made, so the driver itself must move the clock on for
  // about one character; the test does not run the machine in between.
  EXPECT_EQ(Call(0x02).ax, 'q');
  EXPECT_GE(platform::host::MachineMicroseconds() - start, kChar9600 - 1);
  EXPECT_EQ(Call(0x0C).ax, 0xFFFF);  // peek: 'r' is not in yet
  platform::host::RunMachineFor(kChar9600);
  // A peek leaves the byte in place, so the receive that follows gets the same 'r'.
  EXPECT_EQ(Call(0x0C).ax, 'r');
  EXPECT_EQ(Call(0x02).ax, 'r');
}

// A receive that waits for a caller who never sends gives up after a
// minute with the timeout bit instead of hanging the door.
TEST_F(FossilTest, ReceiveWithWaitGivesUpAfterAMinute) {
  Open();
  uint64_t start = platform::host::MachineMicroseconds();
  Registers r = Call(0x02);
  EXPECT_EQ(r.ax & 0x8000, 0x8000);
  uint64_t waited = platform::host::MachineMicroseconds() - start;
  // A minute is 60,000,000 microseconds; the upper bound allows a tenth of a second more.
  EXPECT_GE(waited, 60000000u);
  EXPECT_LT(waited, 60100000u);
}

TEST_F(FossilTest, BlockReadFillsTheProgramsBufferWithoutWaiting) {
  TestPeer* peer = Open();
  platform::host::PeerInject(peer, std::string("hello"));
  platform::host::RunMachineFor(5 * kChar9600);
  struct Row {
    uint16_t cx;
    std::string expected;
  };
  // The rows drain one input in turn, so their order matters: three of the five bytes, then the
  // two that are left although ten are asked for, then none.
  const Row rows[] = {{3, "hel"}, {10, "lo"}, {10, ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cx);
    uint8_t buffer[12];
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    Registers r{};
    r.ax = 0x1800;
    r.cx = row.cx;
    platform::CallInterruptWithBuffer(0x14, r, buffer, row.cx);
    EXPECT_EQ(r.ax, row.expected.size());
    EXPECT_EQ(std::string(buffer, buffer + r.ax), row.expected);
    // The first byte after the answered count must still hold the fill. The index stays inside the
    // array, as at most three bytes are returned.
    EXPECT_EQ(buffer[r.ax], 0xEE);
  }
}

// A count beyond the buffer the program passed writes nothing (and takes
// nothing from the input) instead of running past the buffer's end.
TEST_F(FossilTest, BlockReadNeverRunsPastTheProgramsBuffer) {
  TestPeer* peer = Open();
  platform::host::PeerInject(peer, std::string("hello"));
  platform::host::RunMachineFor(5 * kChar9600);
  uint8_t buffer[6];
  std::fill(std::begin(buffer), std::end(buffer), 0xEE);
  Registers r{};
  r.ax = 0x1800;
  r.cx = 5;
  // CX asks for 5 but the buffer is declared as 4. The array has 6, so an overrun would land in
  // bytes that this test owns and checks.
  platform::CallInterruptWithBuffer(0x14, r, buffer, 4);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 6), std::vector<uint8_t>(6, 0xEE));
  EXPECT_EQ(Call(0x0C).ax, 'h');
}

TEST_F(FossilTest, DriverInformationFieldsAndACopyCutToTheBuffer) {
  TestPeer* peer = Open(0xA3);  // 2400 baud
  Call(0x0B, 'z');              // one byte waiting to go out
  platform::host::PeerInject(peer, std::string("ab"));
  // Ten bits at 2400 baud take 4166.67 microseconds; the extra one per character covers the
  // fraction, so that both bytes are in.
  platform::host::RunMachineFor(2 * (CharacterMicros(kBits8N1, 2400) + 1));

  // Two bytes more than the 19 asked for, to show that the copy stops at CX and not at the
  // buffer's length.
  uint8_t info[19 + 2];
  std::fill(std::begin(info), std::end(info), 0xEE);
  Registers r{};
  r.ax = 0x1B00;
  r.cx = 19;
  platform::CallInterruptWithBuffer(0x14, r, info, sizeof info);
  ASSERT_EQ(r.ax, 19);
  auto word = [&info](int at) { return info[at] | info[at + 1] << 8; };
  EXPECT_EQ(word(0x00), 19);
  EXPECT_EQ(info[0x02], 5);
  // The identification is a far pointer, offset word first and then segment. The text ends with a
  // zero byte, and the limit of 80 keeps a missing one from running on.
  uint16_t idOffset = static_cast<uint16_t>(word(0x04)), idSegment = static_cast<uint16_t>(word(0x06));
  std::string id;
  for (uint16_t n = 0; n < 80; ++n) {
    uint8_t c = platform::ReadFarByte(idSegment, static_cast<uint16_t>(idOffset + n));
    if (c == 0) break;
    id.push_back(static_cast<char>(c));
  }
  EXPECT_FALSE(id.empty());
  EXPECT_EQ(word(0x08) - word(0x0A), 2);  // input: size less free is what is waiting
  EXPECT_LE(word(0x0C) - word(0x0E), 1);  // output: the byte may be on its way already
  EXPECT_EQ(info[0x10], 80);
  EXPECT_EQ(info[0x11], 25);
  // The port was opened with A3h, but only the 2400 rate code in the top three bits is expected
  // here, without the data bits.
  EXPECT_EQ(info[0x12], 0xA0);
  EXPECT_EQ(info[19], 0xEE);

  std::fill(std::begin(info), std::end(info), 0xEE);
  r = Registers{};
  r.ax = 0x1B00;
  // Four bytes reach into the revision field but stop before the pointer, so byte 2 is filled and
  // byte 4 keeps its fill.
  r.cx = 4;
  platform::CallInterruptWithBuffer(0x14, r, info, 4);
  EXPECT_EQ(r.ax, 4);
  EXPECT_EQ(info[2], 5);
  EXPECT_EQ(info[4], 0xEE);
}

TEST_F(FossilTest, DtrFollowsFunction6AndDeinitialiseLeavesIt) {
  TestPeer* peer = Open();
  EXPECT_TRUE(platform::host::PeerOutputs(peer).dtr);
  Call(0x06, 0);
  EXPECT_FALSE(platform::host::PeerOutputs(peer).dtr);
  // DTR is raised again first; had it stayed low, the last check could not tell whether service
  // 05h leaves the line alone.
  Call(0x06, 1);
  EXPECT_TRUE(platform::host::PeerOutputs(peer).dtr);
  Call(0x05);
  EXPECT_TRUE(platform::host::PeerOutputs(peer).dtr);
}

TEST_F(FossilTest, PurgesEmptyTheirOwnBufferOnly) {
  TestPeer* peer = Open();
  platform::host::PeerInject(peer, std::string("in"));
  platform::host::RunMachineFor(2 * kChar9600);
  // '1' starts on the idle line at once, so only '2' and '3' are still in the buffer when the
  // purge comes.
  Call(0x0B, '1');
  Call(0x0B, '2');
  Call(0x0B, '3');
  Call(0x09);  // output: what has not started yet is dropped
  // The output purge must leave the input alone; the peek shows this without taking the byte.
  EXPECT_EQ(Call(0x0C).ax, 'i');
  Call(0x0A);
  EXPECT_EQ(Call(0x0C).ax, 0xFFFF);
  // Long enough for all three characters, so '2' and '3' would show up if the purge had missed
  // them.
  platform::host::RunMachineFor(5 * kChar9600);
  EXPECT_EQ(platform::host::PeerTakeSentText(peer), "1");
}

TEST_F(FossilTest, FlowControlHoldsOutput) {
  struct Row {
    uint8_t flow;
    bool ctsHolds;
    bool xoffHolds;
  };
  // Bit 1 of the flow byte makes CTS hold the output and bit 0 makes XOFF do so; 03h turns on
  // both.
  const Row rows[] = {{0x00, false, false}, {0x02, true, false}, {0x01, false, true}, {0x03, true, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.flow));
    platform::host::ResetMachine();
    TestPeer* peer = Open();
    platform::host::PeerSetLine(peer, ModemLine::Cts, true);
    Call(0x0F, row.flow);

    platform::host::PeerSetLine(peer, ModemLine::Cts, false);
    Call(0x0B, 'c');
    platform::host::RunMachineFor(3 * kChar9600);
    EXPECT_EQ(platform::host::PeerTakeSentText(peer), row.ctsHolds ? "" : "c");
    platform::host::PeerSetLine(peer, ModemLine::Cts, true);
    platform::host::RunMachineFor(3 * kChar9600);
    // Taking the text empties it, so a row that was not held back has nothing more to show here.
    EXPECT_EQ(platform::host::PeerTakeSentText(peer), row.ctsHolds ? "c" : "");

    platform::host::PeerInject(peer, std::vector<uint8_t>{0x13});  // XOFF
    // The XOFF needs a character time to reach the driver; 'x' queued any sooner could start
    // before the hold.
    platform::host::RunMachineFor(2 * kChar9600);
    Call(0x0B, 'x');
    platform::host::RunMachineFor(3 * kChar9600);
    EXPECT_EQ(platform::host::PeerTakeSentText(peer), row.xoffHolds ? "" : "x");
    platform::host::PeerInject(peer, std::vector<uint8_t>{0x11});  // XON
    // Covers the arrival of the XON and then the sending of the held 'x'.
    platform::host::RunMachineFor(4 * kChar9600);
    EXPECT_EQ(platform::host::PeerTakeSentText(peer), row.xoffHolds ? "x" : "");
    // XON and XOFF are the driver's own when it honours them, data otherwise.
    std::string in;
    while (Call(0x0C).ax != 0xFFFF) in.push_back(static_cast<char>(Call(0x02).ax));
    EXPECT_EQ(in, row.xoffHolds ? "" : "\x13\x11");
  }
}

TEST_F(FossilTest, TurningXonXoffOffReleasesOutputHeldByXoff) {
  TestPeer* peer = Open();
  Call(0x0F, 0x01);
  platform::host::PeerInject(peer, std::vector<uint8_t>{0x13});  // XOFF
  platform::host::RunMachineFor(2 * kChar9600);
  Call(0x0B, 'h');
  platform::host::RunMachineFor(3 * kChar9600);
  EXPECT_EQ(platform::host::PeerTakeSentText(peer), "");
  // No XON ever comes in this test, so switching the flow control off must itself lift the hold,
  // or 'h' would stay in the buffer.
  Call(0x0F, 0x00);
  platform::host::RunMachineFor(2 * kChar9600);
  EXPECT_EQ(platform::host::PeerTakeSentText(peer), "h");
}

}  // namespace
