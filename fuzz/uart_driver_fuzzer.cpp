// The kit's UART driver against the emulated UARTs (8250B, 16450, 16550,
// 16550A), rings of 10 to 5000 bytes, on the fixed clock with a test peer on
// the line. The input is a run of line events and port calls: bytes, breaks
// and bytes with parity, framing or overrun errors from the caller, the
// caller's XON/XOFF, DCD/CTS/DSR/RI edges, FIFO on and off at every trigger
// level, software and hardware flow, flushes, peeks, reads, writes and time
// passing.
//
// The oracle, beyond the sanitizers:
// - after every step both rings are in bounds and head, tail and count agree;
// - the caller's bytes reach the program in order, and every byte missing
//   is one that Overflows counted (a byte with a parity, framing or overrun
//   error arrives too), and the reads report receive errors;
// - no byte is written into a full holding register (the model counts
//   them); the caller receives the program's bytes in order with none
//   missing; peeks show the bytes reads then return; a full transmit ring
//   refuses with 12921;
// - at the end, with the holds released, the queued output drains; a close
//   with output held ends within a second or so, and one with output
//   flowing delivers all of it.
// The flow characters are kept out of the data both ways (they are line
// control, and the program's own XON/XOFF interleave with its data), as are
// 00h bytes in the output (SendBreak's character).
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "kit/base/utilities.h"
#include "kit/comm/driver_table.h"
#include "kit/comm/port_record.h"
#include "kit/comm/port_slots.h"
#include "kit/comm/uart_driver.h"
#include "kit/comm/uart_internal.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_runtime.h"
#include "platform/host/host_screen.h"
#include "platform/host/host_serial.h"

namespace {

using platform::host::ModemLine;
using platform::host::TestPeer;
using platform::host::UartModel;

const uint16_t kBase = 0x3F8;
const UartModel kModels[] = {UartModel::Uart8250B, UartModel::Uart16450, UartModel::Uart16550,
                             UartModel::Uart16550A};
const uint32_t kBauds[] = {300, 1200, 2400, 9600, 19200, 38400, 57600, 115200};
const uint16_t kReportedOverflow = kCommReceiveOverflow + kCommReportedOffset;

struct Run {
  FuzzInput& in;
  PortHandle port = nullptr;
  TestPeer* peer = nullptr;
  uint32_t baud = 115200;
  uint8_t xon = kDefaultXonChar;
  uint8_t xoff = kDefaultXoffChar;
  bool lines[4] = {true, true, true, false};  // DCD, CTS, DSR, RI as the peer drives them

  std::vector<uint8_t> expectedIn;   // data bytes (and breaks as 00h) the peer sent, in order
  std::vector<uint8_t> receivedIn;   // data bytes the program took (reads and input flushes)
  std::vector<uint8_t> expectedOut;  // data bytes the ring took, in order
  std::vector<uint8_t> sentOut;      // data bytes the peer received
  uint32_t zerosSent = 0;            // 00h bytes the peer received (breaks' characters)
  uint32_t breaksSent = 0;
  uint32_t overflows = 0;       // Overflows reported and reset by reads, plus what is left
  uint32_t flowSent = 0;        // XON/XOFF the caller sent
  uint32_t errorsSent = 0;      // bytes with a parity, framing or overrun error, and breaks
  uint32_t errorsReported = 0;  // receive errors GetChar reported
  bool statusRead = false;      // GetLineStatus took the line status (and its error bits)

  explicit Run(FuzzInput& input) : in(input) {}

  uint64_t CharMicroseconds() const { return 10 * 1000000ull / baud + 1; }
  bool FlowChar(uint8_t value) const { return value == xon || value == xoff; }
  uint8_t InputData(uint8_t value) const {
    while (FlowChar(value)) ++value;
    return value;
  }
  uint8_t OutputData(uint8_t value) const {
    while (FlowChar(value) || value == 0) ++value;
    return value;
  }

  void CheckRing(const char* name, uint8_t* buf, uint8_t* head, uint8_t* tail, uint8_t* end, uint16_t size,
                 uint16_t count) {
    FUZZ_CHECK(end == buf + size, "%s ring end is not start plus size", name);
    FUZZ_CHECK(head >= buf && head < end, "%s head %td outside the ring of %u", name, head - buf, size);
    FUZZ_CHECK(tail >= buf && tail < end, "%s tail %td outside the ring of %u", name, tail - buf, size);
    FUZZ_CHECK(count <= size, "%s count %u above the size %u", name, count, size);
    uint32_t span = static_cast<uint32_t>((head - tail + size) % size);
    FUZZ_CHECK(span == count % size, "%s head - tail = %u but count %u", name, span, count);
  }

  void CheckRings() {
    CheckRing("receive", port->InBuf, port->InHead, port->InTail, port->InEnd, port->InSize, port->InCount);
    CheckRing("transmit", port->OutBuf, port->OutHead, port->OutTail, port->OutEnd, port->OutSize,
              port->OutCount);
  }

  void NoteResult(uint16_t overflowsBefore) {
    uint16_t result = GetCommResult();
    if (result == kReportedOverflow) overflows += overflowsBefore;
    if (result >= kCommOverrun + kCommReportedOffset && result <= kCommFramingError + kCommReportedOffset)
      ++errorsReported;
  }

  // The peer's received bytes so far, sorted into data, the flow characters
  // (dropped) and breaks' 00h; the data must be the start of what was queued.
  void TakeSent() {
    for (uint8_t byte : platform::host::PeerTakeSent(peer)) {
      if (byte == 0)
        ++zerosSent;
      else if (!FlowChar(byte))
        sentOut.push_back(byte);
    }
    FUZZ_CHECK(sentOut.size() <= expectedOut.size(), "the caller got %zu data bytes, %zu were queued",
               sentOut.size(), expectedOut.size());
    for (size_t i = 0; i < sentOut.size(); ++i)
      FUZZ_CHECK(sentOut[i] == expectedOut[i], "output byte %zu is %02X, %02X was queued", i, sentOut[i],
                 expectedOut[i]);
    FUZZ_CHECK(zerosSent <= breaksSent, "%u 00h bytes out after %u breaks", zerosSent, breaksSent);
  }

  void ReadOne() {
    uint16_t before = port->Overflows;
    bool waiting = port->InCount > 0;
    uint8_t ch = 0;
    ActiveDriver.GetChar(port, ch);
    if (!waiting) {
      FUZZ_CHECK(GetCommResult() == kCommNoCharacter && ch == 0xFF, "an empty ring read gave %02X, result %u",
                 ch, GetCommResult());
      return;
    }
    NoteResult(before);
    if (!FlowChar(ch)) receivedIn.push_back(ch);
  }

  void RunFor(uint64_t microseconds) {
    platform::host::RunMachineFor(microseconds);
    TakeSent();
  }

  // Lets the peer's pending bytes arrive and the UART's own FIFOs empty, so
  // a FIFO switch (which clears them, as on the chip) costs no byte.
  void Quiesce() {
    RunFor((platform::host::PeerPendingBytes(peer) + port->OutCount + 2 * 16 + 4) * CharMicroseconds());
  }

  void PeerSends() {
    uint32_t count = in.Range(1, 64);
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < count; ++i) bytes.push_back(InputData(in.Byte()));
    platform::host::PeerInject(peer, bytes);
    expectedIn.insert(expectedIn.end(), bytes.begin(), bytes.end());
  }

  void SetLine(uint8_t which, bool high) {
    static const ModemLine kLines[4] = {ModemLine::Dcd, ModemLine::Cts, ModemLine::Dsr, ModemLine::Ri};
    lines[which] = high;
    platform::host::PeerSetLine(peer, kLines[which], high);
  }

  void Peek() {
    uint16_t count = port->InCount;
    uint16_t position = static_cast<uint16_t>(in.Range(0, count + 2u));
    uint8_t ch = 0;
    ActiveDriver.PeekChar(port, ch, position);
    if (position == 0 || position > count) {
      FUZZ_CHECK(GetCommResult() == kCommNoCharacter && ch == 0xFF,
                 "PeekChar(%u) with %u waiting gave %02X, result %u", position, count, ch, GetCommResult());
      return;
    }
    FUZZ_CHECK(GetCommResult() == kCommOk, "PeekChar(%u) with %u waiting: result %u", position, count,
               GetCommResult());
    // Reads then hand out the same byte at that position.
    for (uint16_t i = 1; i <= position; ++i) {
      uint16_t before = port->Overflows;
      uint8_t got = 0;
      ActiveDriver.GetChar(port, got);
      NoteResult(before);
      if (!FlowChar(got)) receivedIn.push_back(got);
      if (i == position) FUZZ_CHECK(got == ch, "PeekChar(%u) gave %02X, the read %02X", position, ch, got);
    }
  }

  void Write() {
    uint32_t count = in.Range(1, 200);
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t ch = OutputData(in.Byte());
      bool full = port->OutCount >= port->OutSize;
      ActiveDriver.PutChar(port, ch);
      if (full) {
        FUZZ_CHECK(GetCommResult() == kCommTransmitFull, "PutChar on a full ring: result %u",
                   GetCommResult());
        continue;
      }
      expectedOut.push_back(ch);
    }
  }

  void Flush() {
    bool input = in.Bit(), output = in.Bit();
    if (input) {
      // What the ring held counts as taken (thrown away on purpose).
      uint8_t* at = port->InTail;
      for (uint16_t i = 0; i < port->InCount; ++i) {
        if (!FlowChar(*at)) receivedIn.push_back(*at);
        at = at + 1 == port->InEnd ? port->InBuf : at + 1;
      }
    }
    std::vector<uint8_t> dropped;
    if (output) {
      uint8_t* at = port->OutTail;
      for (uint16_t i = 0; i < port->OutCount; ++i) {
        if (!FlowChar(*at) && *at != 0) dropped.push_back(*at);
        at = at + 1 == port->OutEnd ? port->OutBuf : at + 1;
      }
    }
    ActiveDriver.FlushBuffers(port, input, output);
    if (input) FUZZ_CHECK(port->InCount == 0, "input flush left %u", port->InCount);
    if (output) {
      FUZZ_CHECK(dropped.size() <= expectedOut.size(), "the transmit ring holds more than was queued");
      size_t from = expectedOut.size() - dropped.size();
      for (size_t i = 0; i < dropped.size(); ++i)
        FUZZ_CHECK(expectedOut[from + i] == dropped[i],
                   "the transmit ring does not hold the last bytes queued");
      expectedOut.resize(from);
    }
  }

  void Step() {
    uint8_t op = in.Byte() % 20;
    switch (op) {
      case 0:
      case 1:
        PeerSends();
        break;
      case 2:
        if (in.Bit()) {
          platform::host::PeerInjectBreak(peer);
          expectedIn.push_back(0);
        } else {
          // The byte arrives all the same, with the error in the line status.
          static const platform::host::LineError kErrors[] = {platform::host::LineError::Overrun,
                                                              platform::host::LineError::Parity,
                                                              platform::host::LineError::Framing};
          uint8_t value = InputData(in.Byte());
          platform::host::PeerInjectWithError(peer, value, kErrors[in.Byte() % 3]);
          expectedIn.push_back(value);
        }
        ++errorsSent;
        break;
      case 3:
        platform::host::PeerInject(peer, std::vector<uint8_t>{in.Bit() ? xoff : xon});
        ++flowSent;
        break;
      case 4: {
        uint8_t which = in.Byte() % 4;
        SetLine(which, in.Bit());
        break;
      }
      case 5:
      case 6:
        RunFor(in.Range(1, 300) * CharMicroseconds());
        break;
      case 7: {
        uint32_t count = in.Range(1, 64);
        for (uint32_t i = 0; i < count; ++i) ReadOne();
        break;
      }
      case 8:
        Peek();
        break;
      case 9:
      case 10:
        Write();
        break;
      case 11: {
        bool enable = in.Bit();
        uint16_t stopAt = static_cast<uint16_t>(in.Range(10, port->InSize));
        uint16_t resumeAt = static_cast<uint16_t>(in.Range(10, stopAt));
        ActiveDriver.SetSoftwareFlow(port, enable, stopAt, resumeAt, in.Byte() % 4);
        break;
      }
      case 12: {
        bool enable = in.Bit();
        uint16_t stopAt = static_cast<uint16_t>(in.Range(10, port->InSize));
        uint16_t resumeAt = static_cast<uint16_t>(in.Range(10, stopAt));
        ActiveDriver.SetHardwareFlow(port, enable, stopAt, resumeAt, in.Byte());
        break;
      }
      case 13:
        ActiveDriver.SetFlowChars(port, xon, xoff, in.Bit());
        break;
      case 14:
        Flush();
        break;
      case 15: {
        bool enable = in.Bit();
        uint8_t level = in.Byte() % 16;
        Quiesce();
        SetFifo(kBase, enable, level);
        break;
      }
      case 16:
        if (breaksSent < 4) {
          ActiveDriver.SendBreak(port);
          ++breaksSent;
        }
        break;
      case 17: {
        uint16_t inFree, outFree, inUsed, outUsed;
        ActiveDriver.BufferStatus(port, inFree, outFree, inUsed, outUsed);
        FUZZ_CHECK(inUsed == port->InCount && inFree + inUsed == port->InSize, "receive BufferStatus %u + %u",
                   inFree, inUsed);
        FUZZ_CHECK(outUsed == port->OutCount && outFree + outUsed == port->OutSize,
                   "transmit BufferStatus %u + %u", outFree, outUsed);
        break;
      }
      case 18:
        ActiveDriver.GetLineStatus(port);
        statusRead = true;
        break;
      case 19:
        ActiveDriver.SetModemControl(port, in.Bit(), in.Bit());
        break;
    }
    CheckRings();
    FUZZ_CHECK(platform::host::UartBytesOverwritten(platform::host::UartAt(kBase)) == 0,
               "%u bytes written into a full holding register",
               platform::host::UartBytesOverwritten(platform::host::UartAt(kBase)));
    TakeSent();
  }

  void CheckInput() {
    // Subsequence: every byte received was sent, in order.
    size_t at = 0;
    for (size_t i = 0; i < receivedIn.size(); ++i) {
      while (at < expectedIn.size() && expectedIn[at] != receivedIn[i]) ++at;
      FUZZ_CHECK(at < expectedIn.size(), "input byte %zu (%02X) out of order or never sent", i,
                 receivedIn[i]);
      ++at;
    }
    overflows += port->Overflows;
    size_t lost = expectedIn.size() - receivedIn.size();
    // Overflows also counts the caller's XON/XOFF lost as data (with their
    // flow off). Nothing else may be missing, a break sent meanwhile
    // included.
    FUZZ_CHECK(lost + flowSent >= overflows && lost <= overflows,
               "%zu of %zu input bytes lost, Overflows counted %u (%u flow characters, %u breaks sent)", lost,
               expectedIn.size(), overflows, flowSent, breaksSent);
    // Receive errors are reported by the reads (one for those that came
    // together), unless a line-status query took them first.
    const uint8_t kErrorBits = 0x0E;
    if (errorsSent > 0 && !statusRead)
      FUZZ_CHECK(errorsReported > 0 || (port->LineStatus & kErrorBits) != 0,
                 "%u bytes with receive errors, none reported", errorsSent);
  }

  bool OutputHeld() const {
    bool gate = ((port->ModemStatus ^ port->HwOutMatch) & port->HwOutMask) != 0;
    bool xoff = (port->SwFlow & 2) != 0 && port->XoffReceived == 1;
    return gate || xoff;
  }

  // Everything still on its way in is read; the output holds are lifted and
  // the ring must drain, or the port is closed as it stands.
  void Finish(bool closeAsItStands) {
    if (closeAsItStands) {
      CloseAndCheck();
      return;
    }
    for (uint8_t which = 0; which < 3; ++which) SetLine(which, true);
    RunFor(4 * CharMicroseconds());
    // Switching flow control off releases whatever it held.
    ActiveDriver.SetSoftwareFlow(port, false, 0, 0, 0);
    ActiveDriver.SetHardwareFlow(port, false, 0, 0, 0);
    uint32_t queued = port->OutCount;
    RunFor((queued + 2 * 16 + 8) * CharMicroseconds() * 11 / 10 + 2000);
    FUZZ_CHECK(port->OutCount == 0, "%u bytes stay queued with no hold (%u queued at the release)",
               port->OutCount, queued);
    FUZZ_CHECK(sentOut.size() == expectedOut.size(), "the caller got %zu of %zu data bytes", sentOut.size(),
               expectedOut.size());
    FUZZ_CHECK(zerosSent == breaksSent, "%u 00h bytes out after %u breaks", zerosSent, breaksSent);
    // Until a quiet spell brings nothing more: a FIFO below its trigger
    // level hands over its last bytes only after the character timeout.
    for (int round = 0; round < 1000; ++round) {
      while (port->InCount > 0) ReadOne();
      RunFor((platform::host::PeerPendingBytes(peer) + 20) * CharMicroseconds());
      if (port->InCount == 0 && platform::host::PeerPendingBytes(peer) == 0) break;
    }
    CheckInput();
    CloseAndCheck();
  }

  void CloseAndCheck() {
    // The port's view settles first: an XOFF still on its way (or in a
    // FIFO below its trigger level until the character timeout) or a CTS or
    // DSR edge not yet served would hold the output in the middle of the
    // drain.
    RunFor((platform::host::PeerPendingBytes(peer) + 6) * CharMicroseconds());
    bool held = OutputHeld() && port->OutCount > 0;
    bool carrier = (port->ModemStatus & 0x80) != 0 && lines[0];
    uint32_t queued = port->OutCount;
    uint64_t start = platform::host::MachineMicroseconds();
    ActiveDriver.ClosePort(port);
    uint64_t took = platform::host::MachineMicroseconds() - start;
    FUZZ_CHECK(port == nullptr, "the handle stays after close");
    // A tick is 55 ms: the bounds allow for two.
    const uint64_t kTicks = 2 * 55000;
    if (held) {
      FUZZ_CHECK(took <= 1000000 + kTicks, "closing with %u bytes held took %llu us", queued,
                 static_cast<unsigned long long>(took));
    } else if (carrier) {
      uint64_t lineTime = (queued + 2 * 16) * 11 * 1000000ull / baud;
      FUZZ_CHECK(took <= lineTime + 1000000 + kTicks, "closing with %u bytes queued took %llu us", queued,
                 static_cast<unsigned long long>(took));
      TakeSent();
      FUZZ_CHECK(sentOut.size() == expectedOut.size(), "after close the caller got %zu of %zu data bytes",
                 sentOut.size(), expectedOut.size());
    }
  }
};

void PrepareMachine() {
  platform::host::ResetMachine();
  platform::host::SetFixedClock(1997, 1, 5, 12, 0, 0, 0);
  platform::host::SetHeapLimit(-1);
  InstallHeapFailurePolicy();
  EmptyPortSlots();
  uart::PrepareInterruptEntries();
  InstallUartDriver();
  ActiveDriver.ReportError = ReportError;
  SetCommResult(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  PrepareMachine();
  Run run(in);
  UartModel model = kModels[in.Byte() % 4];
  uint16_t inSize = static_cast<uint16_t>(in.Range(10, 5000));
  uint16_t outSize = static_cast<uint16_t>(in.Range(10, 5000));
  run.baud = kBauds[in.Byte() % 8];
  uint8_t options = in.Byte();
  if (options & 1) {
    run.xon = static_cast<uint8_t>(in.Range(1, 255));
    run.xoff = static_cast<uint8_t>(in.Range(1, 255));
    if (run.xoff == run.xon) run.xoff = static_cast<uint8_t>(run.xon % 255 + 1);
  }
  bool closeAsItStands = (options & 2) != 0;

  run.peer = platform::host::AddUartWithTestPeer(model, kBase, 4);
  FUZZ_CHECK(run.peer != nullptr, "no UART");
  for (uint8_t which = 0; which < 4; ++which) run.SetLine(which, run.lines[which]);
  OpenPort(run.port, 0, inSize, outSize);
  FUZZ_CHECK(run.port != nullptr, "open failed: %u", GetCommResult());
  ActiveDriver.SetLine(run.port, run.baud, 0, 8, 1);
  ActiveDriver.SetFlowChars(run.port, run.xon, run.xoff, false);
  run.CheckRings();

  for (int steps = 0; steps < 300 && !in.Empty(); ++steps) run.Step();
  run.Finish(closeAsItStands);
  platform::host::ResetMachine();
  return 0;
}
