// The FOSSIL driver: its service calls against a scripted resident driver
// (line bytes, BufferStatus, the refusals), then a session's traffic through
// the emulated FOSSIL, and the layer's exit step closing ports of both
// drivers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/base/utilities.h"
#include "kit/comm/driver_table.h"
#include "kit/comm/port_record.h"
#include "kit/comm/port_slots.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_runtime.h"
#include "platform/host/host_serial.h"
#include "support/serial_fixture.h"

namespace {

// A resident driver of the test's own on INT 14h: it logs each call as
// "AH:AL" and answers as it is told.
struct ScriptedFossil {
  // When false, service 04h leaves AX as the call passed it, so the 0x1954 signature is missing
  // and OpenPort ends with 2950.
  bool present = true;
  // Service 00h then returns AX untouched instead of a status word, which SetLine reports as 8900.
  bool refuseLine = false;
  uint8_t lineStatus = 0x60;   // room for output, output empty
  uint8_t modemStatus = 0x88;  // carrier; bit 3 always set
  // The block service 1Bh copies out. The tests fill byte 18 (rate code in its top three bits) and
  // the words at 8, 10, 12 and 14: input size, input free, output size, output free.
  uint8_t info[21] = {};
  std::string input;  // bytes waiting to be received
  // Governs service 0Bh alone; the waiting form, 01h, takes its byte whatever this says.
  bool takeCharacters = true;
  uint16_t flagsLeft = 0;  // the flags word each call leaves
  std::vector<std::string> calls;
  // DX of each call, at the same index as its entry in `calls`.
  std::vector<uint16_t> ports;
  std::string sent;
  bool com1VectorBackAtDeinitialise = false;  // the UART on COM1 was closed first
};
// The interrupt handler is a plain function and finds the current test's script through this
// pointer, so it must be set before any INT 14h call.
ScriptedFossil* fossil = nullptr;

std::string Hex(uint8_t value) {
  static const char digits[] = "0123456789ABCDEF";
  return std::string{digits[value >> 4], digits[value & 15]};
}

// Logs the call first, then picks the answer by AH. Services without a case of their own, such as
// 06h or 0Fh, are still logged and leave AX alone, so a test can check them by the log only.
void AnswerFossil(void*, platform::Registers& r) {
  uint8_t ah = static_cast<uint8_t>(r.ax >> 8), al = static_cast<uint8_t>(r.ax);
  fossil->calls.push_back(Hex(ah) + ":" + Hex(al));
  fossil->ports.push_back(r.dx);
  r.flags = fossil->flagsLeft;
  // Line status goes in AH, with bit 0 added while input waits, and modem status in AL. With the
  // defaults and input "hi" that is (0x60 | 1) << 8 | 0x88 = 0x6188.
  auto status = [&] {
    uint8_t ls = static_cast<uint8_t>(fossil->lineStatus | (fossil->input.empty() ? 0 : 1));
    return static_cast<uint16_t>((ls << 8) | fossil->modemStatus);
  };
  switch (ah) {
    case 0x04:
      if (fossil->present) r.ax = 0x1954;
      break;
    case 0x05:
      // Sampled during the call, because once both ports are closed the vector is back in either
      // order and could no longer tell which port went first.
      fossil->com1VectorBackAtDeinitialise = platform::GetVector(0x0C) == platform::host::DefaultVector(0x0C);
      break;
    case 0x00:
      if (!fossil->refuseLine) r.ax = status();
      break;
    case 0x01:
      fossil->sent.push_back(static_cast<char>(al));
      r.ax = status();
      break;
    case 0x02:
      if (fossil->input.empty()) {
        // An empty input answers with a nonzero AH; a received byte comes back with AH zero.
        r.ax = 0x8700;
      } else {
        r.ax = static_cast<uint8_t>(fossil->input[0]);
        fossil->input.erase(0, 1);
      }
      break;
    case 0x03:
      r.ax = status();
      break;
    case 0x0B:
      if (fossil->takeCharacters) fossil->sent.push_back(static_cast<char>(al));
      // AX tells whether the byte was taken; PutChar turns the 0 into result 12921.
      r.ax = fossil->takeCharacters ? 1 : 0;
      break;
    case 0x18: {
      // Hands over no more than the caller asked for and no more than is waiting; AX returns that
      // count.
      uint16_t n = std::min<uint16_t>(r.cx, static_cast<uint16_t>(fossil->input.size()));
      uint8_t* buffer = platform::host::ResolveFarBuffer(r.es, r.di, n);
      if (buffer != nullptr) std::memcpy(buffer, fossil->input.data(), n);
      fossil->input.erase(0, n);
      r.ax = n;
      break;
    }
    case 0x1B: {
      uint8_t* buffer = platform::host::ResolveFarBuffer(r.es, r.di, r.cx);
      // The copy stops at the 21 bytes `info` has, even for a larger CX.
      if (buffer != nullptr) std::memcpy(buffer, fossil->info, std::min<uint16_t>(r.cx, 21));
      r.ax = 21;
      break;
    }
    default:
      break;
  }
}

// Stores the low byte first, as the info block's words are laid out: 2048 (0x0800) becomes 00 08.
void PutWord(uint8_t* info, int offset, uint16_t value) {
  info[offset] = static_cast<uint8_t>(value);
  info[offset + 1] = static_cast<uint8_t>(value >> 8);
}

class FossilDriverTest : public SerialFixture {
 protected:
  void SetUp() override {
    SerialFixture::SetUp();
    script = ScriptedFossil{};
    fossil = &script;
    script.info[18] = 5 << 5;  // 2400 bit/s
    platform::host::SetInterruptHandler(0x14, AnswerFossil, nullptr);
    InstallFossilDriver();
  }
  // Opens the fixture's port, then empties the log, so a test that compares `calls` sees its own
  // calls and not the 04h and 1Bh of the open.
  void OpenFossil(uint8_t portNumber = 0) {
    OpenPort(port, portNumber, 5000, 5000);
    ASSERT_NE(port, nullptr) << GetCommResult();
    script.calls.clear();
    script.ports.clear();
  }
  ScriptedFossil script;
};

TEST_F(FossilDriverTest, OpenInitialisesAndReadsTheRateFromTheDriver) {
  OpenPort(port, 1, 5000, 5000);
  ASSERT_NE(port, nullptr);
  // Opening checks the signature and reads the info block, but sends no 00h: the line keeps the
  // rate the driver already has.
  EXPECT_EQ(script.calls, (std::vector<std::string>{"04:00", "1B:00"}));
  EXPECT_EQ(script.ports, (std::vector<uint16_t>{1, 1}));
  EXPECT_EQ(port->Slot, 9);
  EXPECT_EQ(port->Options, 0xA077);
  // The 5000-byte sizes asked for do not reach the record, which holds 65535 for both directions.
  EXPECT_EQ(port->InSize, 65535);
  EXPECT_EQ(port->OutSize, 65535);
  uint32_t baud;
  uint8_t parity, dataBits, stopBits;
  // The rate comes from info byte 18: 5 << 5 is code 5, the same code SetLine sends for 2400 (0xBB
  // >> 5).
  ActiveDriver.GetLine(port, baud, parity, dataBits, stopBits, false);
  EXPECT_EQ(baud, 2400u);
  EXPECT_EQ(parity, 0);
  EXPECT_EQ(dataBits, 8);
  EXPECT_EQ(stopBits, 1);
  ActiveDriver.ClosePort(port);
  EXPECT_EQ(script.calls.back(), "05:00");
  EXPECT_EQ(PortInSlot(9), nullptr);
}

TEST_F(FossilDriverTest, NoDriverMeans2950AndAHandleLeftAlone) {
  script.present = false;
  // A recognisable non-null handle shows that the failed open does not even clear it.
  PortRecord sentinel{};
  port = &sentinel;
  // Limited before the open, so that the HeapHas check after it can tell whether the failed open
  // kept any memory.
  platform::host::SetHeapLimit(100);
  OpenPort(port, 0, 5000, 5000);
  EXPECT_EQ(GetCommResult(), 2950);
  EXPECT_EQ(port, &sentinel);
  EXPECT_TRUE(HeapHas(100));
  // `port` belongs to the fixture and outlives `sentinel`, a local, so it must not be left
  // pointing there.
  port = nullptr;
}

TEST_F(FossilDriverTest, LineBytesAndTheRatesAndParitiesTheDriverCannotSet) {
  // Port 9 makes the masking visible: 9 AND 7 is 1, the number service 00h must receive.
  OpenFossil(9);
  // The line byte holds the rate code in bits 5 to 7, parity in bits 3 and 4, two stop bits in bit
  // 2 and data bits less 5 in bits 0 and 1. 19200, parity 1, 7 data and 2 stop bits give 000 01 1
  // 10, or 0x0E; parity 2 is coded as 3, hence 0xBB. The rows share one port and their order
  // matters: the last relies on the rate an earlier one stored.
  struct Case {
    uint32_t baud;
    uint8_t parity, dataBits, stopBits;
    const char* call;  // "" when nothing is sent
    uint16_t result;
  } cases[] = {
      {2400, 2, 8, 1, "00:BB", 0}, {38400, 0, 8, 1, "00:23", 0}, {19200, 1, 7, 2, "00:0E", 0},
      {300, 0, 5, 1, "00:40", 0},  {9600, 0, 8, 1, "00:E3", 0},  {1200, 1, 8, 2, "00:8F", 0},
      {57600, 0, 8, 1, "", 8903},  {2400, 3, 8, 1, "", 8907},    {2400, 4, 8, 1, "", 8907},
      {0, 0, 8, 1, "00:83", 0},  // baud 0: the stored rate, 1200 (refused rows store nothing)
  };
  for (const Case& c : cases) {
    script.calls.clear();
    script.ports.clear();
    ActiveDriver.SetLine(port, c.baud, c.parity, c.dataBits, c.stopBits);
    EXPECT_EQ(GetCommResult(), c.result) << c.baud;
    if (*c.call) {
      EXPECT_EQ(script.calls, std::vector<std::string>{c.call}) << c.baud;
      EXPECT_EQ(script.ports, std::vector<uint16_t>{1}) << "service 00h gets the port number AND 7";
    } else {
      EXPECT_TRUE(script.calls.empty()) << c.baud;
    }
  }
  script.refuseLine = true;
  ActiveDriver.SetLine(port, 2400, 0, 8, 1);
  EXPECT_EQ(GetCommResult(), 8900);
}

TEST_F(FossilDriverTest, BufferStatusByTheOptionVariants) {
  OpenFossil();
  // Option bit 0x8000 counts a buffer one byte short of all free as empty: 1023 of 1024 gives 0
  // used, without the bit 1. Bit 0x4000 reports the real free count; without it the answer is all
  // or nothing, 65535 or 0, and turns between 922 and 932 free of 1024. A size of 0 gives 0 for
  // both.
  struct Case {
    uint16_t options;
    uint16_t outSize, outFree;
    uint16_t expectedOutFree, expectedOutUsed;
  } cases[] = {
      {0xA077, 1024, 1023, 65535, 0},  // the default: nearly empty counts as all room
      {0xA077, 1024, 900, 0, 124},    {0xA077, 1024, 922, 0, 102},   {0xA077, 1024, 932, 65535, 92},
      {0x2077, 1024, 1023, 65535, 1}, {0x6077, 1024, 1023, 1023, 1}, {0xE077, 1024, 1023, 1024, 0},
      {0xE077, 1024, 500, 500, 524},  {0xA077, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    port->Options = c.options;
    // The input side stays the same for each row: 2048 less 2000 free is 48 used, whatever the
    // options.
    PutWord(script.info, 8, 2048);
    PutWord(script.info, 10, 2000);
    PutWord(script.info, 12, c.outSize);
    PutWord(script.info, 14, c.outFree);
    uint16_t inFree = 0, outFree = 0, inUsed = 0, outUsed = 0;
    ActiveDriver.BufferStatus(port, inFree, outFree, inUsed, outUsed);
    EXPECT_EQ(inFree, 2000);
    EXPECT_EQ(inUsed, 48);
    EXPECT_EQ(outFree, c.expectedOutFree) << std::hex << c.options << " " << std::dec << c.outFree;
    EXPECT_EQ(outUsed, c.expectedOutUsed) << std::hex << c.options << " " << std::dec << c.outFree;
  }
}

TEST_F(FossilDriverTest, CharactersStatusAndTheTwoPutCharForms) {
  OpenFossil();
  EXPECT_TRUE(CarrierDetect(port));
  EXPECT_TRUE(ActiveDriver.TransmitReady(port));
  EXPECT_FALSE(ActiveDriver.CharReady(port));
  uint8_t ch = 0x42;
  ActiveDriver.GetChar(port, ch);
  EXPECT_EQ(GetCommResult(), 12922);
  EXPECT_EQ(ch, 0x42);  // left as it was

  script.input = "hi";
  EXPECT_TRUE(ActiveDriver.CharReady(port));
  ActiveDriver.GetChar(port, ch);
  EXPECT_EQ(ch, 'h');
  EXPECT_EQ(GetCommResult(), 0);

  ActiveDriver.PutChar(port, 'a');
  EXPECT_EQ(script.calls.back(), "0B:61");
  script.takeCharacters = false;
  ActiveDriver.PutChar(port, 'b');
  EXPECT_EQ(GetCommResult(), 12921);
  // After a call that leaves flags bit 13 set, PutChar waits in the driver.
  script.takeCharacters = true;
  script.flagsLeft = 0x2000;
  ActiveDriver.PutChar(port, 'c');  // this call still takes the form the last one chose
  script.calls.clear();
  // 0x88 without its carrier bit 0x80. Service 01h returns this in AL, and PutChar keeps it in the
  // port's ModemStatus.
  script.modemStatus = 0x08;  // carrier gone
  ActiveDriver.PutChar(port, 'd');
  EXPECT_EQ(script.calls, std::vector<std::string>{"01:64"});
  EXPECT_EQ(port->ModemStatus, 0x08);
  // 'b' is absent because service 0Bh refused it; 'c' went by 0Bh and 'd' by 01h.
  EXPECT_EQ(script.sent, "acd");
  EXPECT_FALSE(CarrierDetect(port));

  script.lineStatus = 0x00;
  EXPECT_FALSE(ActiveDriver.TransmitReady(port));
}

TEST_F(FossilDriverTest, TheReadAheadRingFillsByBlocksAcrossItsWrap) {
  // Only a port whose options carry 4096 at open has the ring; the default
  // does not. Set it on a record of this test's to reach the fill.
  OpenFossil();
  void* ring = nullptr;
  ASSERT_TRUE(AllocBlock(ring, 1024));
  port->Options = static_cast<uint16_t>(port->Options | 0x1000);
  port->InBuf = static_cast<uint8_t*>(ring);
  port->InEnd = port->InBuf + 1024;
  // Start near the end, so the second block read lands at the start.
  port->InHead = port->InBuf + 1020;
  // Head and tail together mean an empty ring, with 4 bytes left before its end.
  port->InTail = port->InBuf + 1020;
  script.input = "0123456789";
  uint8_t ch = 0;
  ActiveDriver.GetChar(port, ch);
  EXPECT_EQ(ch, '0');
  // The first GetChar fetched all ten bytes, 4 up to the ring's end and 6 from its start, and
  // handed out one.
  EXPECT_EQ(port->InCount, 9);
  std::string rest;
  for (int i = 0; i < 9; ++i) {
    ActiveDriver.GetChar(port, ch);
    rest.push_back(static_cast<char>(ch));
  }
  EXPECT_EQ(rest, "123456789");
  // Counts service 18h by its AH alone, and before the next GetChar, which finds the ring empty.
  int blockReads = 0;
  for (const std::string& call : script.calls) blockReads += call.rfind("18:", 0) == 0;
  EXPECT_EQ(blockReads, 2);
  ActiveDriver.GetChar(port, ch);
  EXPECT_EQ(GetCommResult(), 12922);
  ActiveDriver.ClosePort(port);
}

TEST_F(FossilDriverTest, FlowControlAndWhatTheDriverDoesNotOffer) {
  OpenFossil();
  // Refused with 8904 and never sent: the log below holds only the four calls that follow.
  ActiveDriver.SetHardwareFlow(port, true, 0, 0, 2);
  EXPECT_EQ(GetCommResult(), 8904);
  ActiveDriver.SetSoftwareFlow(port, true, 0, 0, 3);
  ActiveDriver.SetHardwareFlow(port, true, 0, 0, 10);
  EXPECT_EQ(GetCommResult(), 0);
  ActiveDriver.SetSoftwareFlow(port, false, 0, 0, 0);
  ActiveDriver.SetHardwareFlow(port, false, 0, 0, 0);
  // Each call sends the whole mask, not just its own change. Software flow 3 is 0x09, hardware
  // flow adds 0x02 for 0x0B, software off leaves 0x02, and hardware off leaves 0.
  EXPECT_EQ(script.calls, (std::vector<std::string>{"0F:09", "0F:0B", "0F:02", "0F:00"}));
  EXPECT_EQ(ActiveDriver.HardwareFlowState(port), 0);

  bool dtr = false, rts = false;
  ActiveDriver.GetModemControl(port, dtr, rts);
  EXPECT_EQ(GetCommResult(), 18911);
  // Both lines are reported as raised even though the result is an error.
  EXPECT_TRUE(dtr && rts);
  // The plus sign turns each lambda into a plain function pointer, giving the list the single
  // element type it needs.
  for (auto call : {+[](PortRecord* p) { ActiveDriver.SendBreak(p); },
                    +[](PortRecord* p) { ActiveDriver.SetFlowChars(p, 1, 2, true); },
                    +[](PortRecord*) { ActiveDriver.SetPortResources(0, 0x3F8, 4, 0x0C); }}) {
    // Cleared each time, so an 18911 left by the call before cannot pass for this one's.
    SetCommResult(0);
    call(port);
    EXPECT_EQ(GetCommResult(), 18911);
  }
  uint8_t ch;
  ActiveDriver.PeekChar(port, ch, 1);
  EXPECT_EQ(GetCommResult(), 8905);
  ActiveDriver.StartTransmit(port);
  EXPECT_EQ(GetCommResult(), 8905);

  script.calls.clear();
  ActiveDriver.SetModemControl(port, false, true);
  ActiveDriver.FlushBuffers(port, true, true);
  // Lowering DTR is 06h with AL 0; the RTS argument, true here, does not show in the call. The
  // flush purges input (0Ah) before output (09h).
  EXPECT_EQ(script.calls, (std::vector<std::string>{"06:00", "0A:00", "09:00"}));
}

TEST_F(FossilDriverTest, CloseAllPortsClosesSlot1BeforeSlot9EachByItsDriver) {
  // IRQ 4 is served through vector 0x0C, the one the script samples at service 05h.
  platform::host::AddUartWithTestPeer(platform::host::UartModel::Uart16550A, 0x3F8, 4);
  PortHandle uartPort = nullptr;
  InstallUartDriver();
  OpenPort(uartPort, 0, 5000, 5000);
  ASSERT_NE(uartPort, nullptr);
  InstallFossilDriver();
  OpenFossil(1);  // slot 9
  ASSERT_EQ(port->Slot, 9);
  // The UART must have hooked the vector by now, or finding it at its default later would prove
  // nothing about the order.
  ASSERT_NE(platform::GetVector(0x0C), platform::host::DefaultVector(0x0C));
  // The active table now belongs to neither port, so CloseAllPorts has to find the right driver
  // for each one itself.
  InstallUnsupportedDriver();
  ExitStepBeforePorts = nullptr;
  CloseAllPorts();
  port = nullptr;
  EXPECT_EQ(script.calls, std::vector<std::string>{"05:00"});
  EXPECT_TRUE(script.com1VectorBackAtDeinitialise);
  EXPECT_EQ(PortInSlot(1), nullptr);
  EXPECT_EQ(PortInSlot(9), nullptr);
}

// The emulated FOSSIL and a UART together: traffic through the FOSSIL, and
// at exit each port closed by its own driver in slot order.
class FossilAndUartTest : public SerialFixture {};

TEST_F(FossilAndUartTest, ASessionThroughTheEmulatedFossilAndCloseAllPortsOrder) {
  platform::host::TestPeer* uartPeer =
      platform::host::AddUartWithTestPeer(platform::host::UartModel::Uart16550A, 0x3F8, 4);
  platform::host::TestPeer* fossilPeer = platform::host::AttachFossilTestPeer(1);
  ASSERT_NE(fossilPeer, nullptr);
  platform::host::PeerSetLine(fossilPeer, platform::host::ModemLine::Dcd, true);

  PortHandle uartPort = nullptr, fossilPort = nullptr;
  InstallUartDriver();
  OpenPort(uartPort, 0, 5000, 5000);
  ASSERT_NE(uartPort, nullptr);
  InstallFossilDriver();
  // Opened last, with the FOSSIL table active, so the ActiveDriver calls below go to this driver
  // while the UART port stays open in slot 1.
  OpenPort(fossilPort, 1, 5000, 5000);
  ASSERT_NE(fossilPort, nullptr) << GetCommResult();
  EXPECT_EQ(uartPort->Slot, 1);
  EXPECT_EQ(fossilPort->Slot, 9);

  ActiveDriver.SetLine(fossilPort, 9600, 0, 8, 1);
  EXPECT_EQ(GetCommResult(), 0);
  EXPECT_EQ(platform::host::PeerLineFormat(fossilPeer).baud, 9600u);
  EXPECT_TRUE(CarrierDetect(fossilPort));
  // Waits for room before each byte and runs the emulated machine meanwhile, so that the output
  // can drain.
  for (char c : std::string("fossil")) {
    while (!TransmitReady(fossilPort)) platform::host::RunMachineFor(1000);
    PutChar(fossilPort, static_cast<uint8_t>(c));
  }
  // The last bytes need machine time to reach the peer before its text is taken.
  platform::host::RunMachineFor(20000);
  EXPECT_EQ(platform::host::PeerTakeSentText(fossilPeer), "fossil");
  platform::host::PeerInject(fossilPeer, "ok");
  platform::host::RunMachineFor(5000);
  uint8_t ch = 0;
  ActiveDriver.GetChar(fossilPort, ch);
  EXPECT_EQ(ch, 'o');
  platform::host::PeerSetLine(fossilPeer, platform::host::ModemLine::Dcd, false);
  // The dropped carrier is looked for only after the machine has run on.
  platform::host::RunMachineFor(1000);
  EXPECT_FALSE(CarrierDetect(fossilPort));

  // The table has moved on; the exit step still closes each by its driver.
  InstallUnsupportedDriver();
  ExitStepBeforePorts = nullptr;
  CloseAllPorts();
  EXPECT_EQ(PortInSlot(1), nullptr);
  EXPECT_EQ(PortInSlot(9), nullptr);
  EXPECT_EQ(platform::GetVector(0x0C), platform::host::DefaultVector(0x0C));  // the UART's close ran
  (void)uartPeer;
}

}  // namespace
