// The kit's FOSSIL driver against the emulated FOSSIL on INT 14h, on the
// fixed clock with a test peer on the FOSSIL's port. The input is a run of
// line events and port calls: bytes from the caller, the caller's XON/XOFF,
// CTS and DCD edges, reads, writes, flushes, flow control, line settings,
// BufferStatus and time passing; optionally with the layer's read-ahead ring
// (1024 bytes, placed anywhere in its wrap).
//
// The oracle, beyond the sanitizers: the emulated FOSSIL leaves bytes on the
// line when its buffer is full, so nothing may be lost: the caller's bytes
// reach the program in order and all of them (less what a purge threw
// away), the caller gets every byte the driver accepted in order, a refused
// byte is reported as 12921, an empty read as 12922, BufferStatus adds up to
// the FOSSIL's buffers, and the read-ahead ring stays in bounds with head,
// tail and count agreeing. At the end, with the holds released, the output
// drains. XON and XOFF (the FOSSIL's flow characters) are kept out of the
// data both ways.
#include <cstdint>
#include <deque>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "kit/base/utilities.h"
#include "kit/comm/driver_table.h"
#include "kit/comm/port_record.h"
#include "kit/comm/port_slots.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_runtime.h"
#include "platform/host/host_screen.h"
#include "platform/host/host_serial.h"
#include "platform/machine.h"

namespace {

using platform::host::ModemLine;
using platform::host::TestPeer;

const uint8_t kXon = 0x11, kXoff = 0x13;
const uint16_t kFossilBuffer = 4096;  // each of the emulated FOSSIL's buffers
const uint16_t kReadAheadSize = 1024;
const uint32_t kBauds[] = {300, 1200, 2400, 9600, 19200, 38400};

struct Run {
  FuzzInput& in;
  PortHandle port = nullptr;
  TestPeer* peer = nullptr;
  uint32_t baud = 38400;
  bool readAhead = false;
  bool cts = true;

  std::deque<uint8_t> pendingIn;     // sent by the peer, not yet taken by the program
  std::vector<uint8_t> expectedOut;  // accepted by the driver
  std::vector<uint8_t> sentOut;      // received by the peer (data only)

  explicit Run(FuzzInput& input) : in(input) {}

  uint64_t CharMicroseconds() const { return 10 * 1000000ull / baud + 1; }
  static uint8_t Data(uint8_t value) { return value == kXon || value == kXoff ? value ^ 0x40 : value; }

  void CheckReadAhead() {
    if (!readAhead) return;
    FUZZ_CHECK(port->InEnd == port->InBuf + kReadAheadSize, "read-ahead end moved");
    FUZZ_CHECK(port->InHead >= port->InBuf && port->InHead < port->InEnd, "read-ahead head %td outside",
               port->InHead - port->InBuf);
    FUZZ_CHECK(port->InTail >= port->InBuf && port->InTail < port->InEnd, "read-ahead tail %td outside",
               port->InTail - port->InBuf);
    FUZZ_CHECK(port->InCount <= kReadAheadSize, "read-ahead count %u", port->InCount);
    uint32_t span = static_cast<uint32_t>((port->InHead - port->InTail + kReadAheadSize) % kReadAheadSize);
    FUZZ_CHECK(span == port->InCount % kReadAheadSize, "read-ahead head - tail = %u but count %u", span,
               port->InCount);
  }

  // The FOSSIL's own counts, from its driver information (INT 14h, 1Bh).
  struct Counts {
    uint16_t inUsed, outUsed;
  };
  Counts FossilCounts() {
    uint8_t info[19] = {};
    platform::Registers r{};
    r.ax = 0x1B00;
    r.cx = sizeof info;
    r.dx = port->PortNumber;
    platform::CallInterruptWithBuffer(0x14, r, info, sizeof info);
    auto word = [&info](int at) { return static_cast<uint16_t>(info[at] | info[at + 1] << 8); };
    return Counts{static_cast<uint16_t>(word(8) - word(10)), static_cast<uint16_t>(word(12) - word(14))};
  }

  void TakeSent() {
    for (uint8_t byte : platform::host::PeerTakeSent(peer))
      if (byte != kXon && byte != kXoff) sentOut.push_back(byte);
    FUZZ_CHECK(sentOut.size() <= expectedOut.size(), "the caller got %zu bytes, %zu were accepted",
               sentOut.size(), expectedOut.size());
    for (size_t i = 0; i < sentOut.size(); ++i)
      FUZZ_CHECK(sentOut[i] == expectedOut[i], "output byte %zu is %02X, %02X was accepted", i, sentOut[i],
                 expectedOut[i]);
  }

  void RunFor(uint64_t microseconds) {
    platform::host::RunMachineFor(microseconds);
    TakeSent();
  }

  void ReadOne() {
    uint8_t ch = 0;
    ActiveDriver.GetChar(port, ch);
    uint16_t result = GetCommResult();
    if (result == kCommNoCharacterReported) {
      // Nothing had arrived yet: the peer's bytes are still on the line.
      uint16_t inUsed = FossilCounts().inUsed;
      FUZZ_CHECK(inUsed == 0 && (!readAhead || port->InCount == 0), "12922 with %u in the FOSSIL, %u ahead",
                 inUsed, port->InCount);
      return;
    }
    FUZZ_CHECK(result == kCommOk, "GetChar result %u", result);
    if (ch == kXon || ch == kXoff) return;  // the caller's flow control, passed on with the flow off
    FUZZ_CHECK(!pendingIn.empty(), "read %02X that was never sent", ch);
    FUZZ_CHECK(ch == pendingIn.front(), "read %02X, %02X was next", ch, pendingIn.front());
    pendingIn.pop_front();
  }

  void Write() {
    uint32_t count = in.Range(1, 200);
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t ch = Data(in.Byte());
      ActiveDriver.PutChar(port, ch);
      uint16_t result = GetCommResult();
      FUZZ_CHECK(result == kCommOk || result == kCommTransmitFull, "PutChar result %u", result);
      if (result == kCommOk) expectedOut.push_back(ch);
    }
  }

  void Flush() {
    bool input = in.Bit(), output = in.Bit();
    Counts counts = FossilCounts();
    uint16_t inUsed = counts.inUsed, outUsed = counts.outUsed;
    // What the FOSSIL held goes; the read-ahead ring is the layer's and
    // keeps its bytes, which come before.
    uint16_t ahead = readAhead ? port->InCount : 0;
    ActiveDriver.FlushBuffers(port, input, output);
    if (input) {
      FUZZ_CHECK(pendingIn.size() >= static_cast<size_t>(ahead) + inUsed,
                 "the FOSSIL holds more than was sent");
      pendingIn.erase(pendingIn.begin() + ahead, pendingIn.begin() + ahead + inUsed);
    }
    if (output) {
      FUZZ_CHECK(expectedOut.size() >= outUsed, "the FOSSIL queues more than was accepted");
      expectedOut.resize(expectedOut.size() - outUsed);
    }
  }

  void Step() {
    switch (in.Byte() % 13) {
      case 0:
      case 1: {
        uint32_t count = in.Range(1, 255);
        std::vector<uint8_t> bytes;
        for (uint32_t i = 0; i < count; ++i) bytes.push_back(Data(in.Byte()));
        platform::host::PeerInject(peer, bytes);
        pendingIn.insert(pendingIn.end(), bytes.begin(), bytes.end());
        break;
      }
      case 2:
        // The FOSSIL obeys these only with its transmit flow on; else they are data.
        if ((port->SwFlow & 2) != 0)
          platform::host::PeerInject(peer, std::vector<uint8_t>{in.Bit() ? kXoff : kXon});
        break;
      case 3:
        cts = in.Bit();
        platform::host::PeerSetLine(peer, ModemLine::Cts, cts);
        break;
      case 4:
      case 5:
        RunFor(in.Range(1, 2000) * CharMicroseconds());
        break;
      case 6: {
        uint32_t count = in.Range(1, 255);
        for (uint32_t i = 0; i < count; ++i) ReadOne();
        break;
      }
      case 7:
      case 8:
        Write();
        break;
      case 9: {
        bool enable = in.Bit();
        uint8_t options = in.Byte() % 4;
        // Changed only while none of the caller's bytes is on its way, so
        // each XON/XOFF sent is known to be line control.
        RunFor((platform::host::PeerPendingBytes(peer) + 2) * CharMicroseconds());
        ActiveDriver.SetSoftwareFlow(port, enable, 0, 0, options);
        break;
      }
      case 10:
        ActiveDriver.SetHardwareFlow(port, in.Bit(), 0, 0, in.Bit() ? 10 : in.Byte());
        break;
      case 11:
        Flush();
        break;
      case 12: {
        uint16_t inFree, outFree, inUsed, outUsed;
        ActiveDriver.BufferStatus(port, inFree, outFree, inUsed, outUsed);
        Counts counts = FossilCounts();
        FUZZ_CHECK(inUsed == counts.inUsed && inFree + inUsed == kFossilBuffer,
                   "receive BufferStatus %u + %u, %u in the FOSSIL", inFree, inUsed, counts.inUsed);
        // The port's options (variant 2, not 1): one byte used reads as none,
        // and free space only as all (above 90 % free) or nothing.
        uint16_t used = counts.outUsed == 1 ? 0 : counts.outUsed;
        uint16_t free = (kFossilBuffer - counts.outUsed) * 100u / kFossilBuffer > 90 ? 65535 : 0;
        FUZZ_CHECK(outUsed == used && outFree == free,
                   "transmit BufferStatus %u free, %u used; %u in the FOSSIL", outFree, outUsed,
                   counts.outUsed);
        bool ready = ActiveDriver.CharReady(port);
        FUZZ_CHECK(ready == (inUsed > 0 || (readAhead && port->InCount > 0)), "CharReady %d with %u waiting",
                   ready, inUsed);
        break;
      }
    }
    CheckReadAhead();
    TakeSent();
  }

  void Finish() {
    platform::host::PeerSetLine(peer, ModemLine::Cts, true);
    ActiveDriver.SetSoftwareFlow(port, false, 0, 0, 0);
    ActiveDriver.SetHardwareFlow(port, false, 0, 0, 0);
    RunFor((FossilCounts().outUsed + 4) * CharMicroseconds() * 11 / 10 + 1000);
    FUZZ_CHECK(sentOut.size() == expectedOut.size(), "the caller got %zu of %zu bytes", sentOut.size(),
               expectedOut.size());
    for (int round = 0; round < 1000 && !pendingIn.empty(); ++round) {
      size_t before = pendingIn.size();
      while (ActiveDriver.CharReady(port)) ReadOne();
      CheckReadAhead();
      if (pendingIn.size() == before)
        RunFor((platform::host::PeerPendingBytes(peer) + 4) * CharMicroseconds());
    }
    FUZZ_CHECK(pendingIn.empty(), "%zu bytes sent by the caller never arrived", pendingIn.size());
    ActiveDriver.ClosePort(port);
    FUZZ_CHECK(port == nullptr, "the handle stays after close");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  platform::host::ResetMachine();
  platform::host::SetFixedClock(1997, 1, 5, 12, 0, 0, 0);
  platform::host::SetHeapLimit(-1);
  InstallHeapFailurePolicy();
  EmptyPortSlots();
  ActiveDriver.ReportError = ReportError;
  SetCommResult(0);

  Run run(in);
  uint16_t portNumber = in.Byte() % 4;
  run.baud = kBauds[in.Byte() % 6];
  uint8_t options = in.Byte();
  run.peer = platform::host::AttachFossilTestPeer(portNumber);
  platform::host::PeerSetLine(run.peer, ModemLine::Dcd, true);
  platform::host::PeerSetLine(run.peer, ModemLine::Cts, true);
  platform::host::PeerSetLine(run.peer, ModemLine::Dsr, true);
  InstallFossilDriver();
  ActiveDriver.ReportError = ReportError;
  OpenPort(run.port, static_cast<uint8_t>(portNumber), 5000, 5000);
  FUZZ_CHECK(run.port != nullptr, "open failed: %u", GetCommResult());
  ActiveDriver.SetLine(run.port, run.baud, 0, 8, 1);
  FUZZ_CHECK(GetCommResult() == kCommOk, "SetLine %u: %u", run.baud, GetCommResult());
  if (options & 1) {
    // The layer's read-ahead ring, as an open with the option would set it
    // up, its start anywhere in the wrap.
    void* ring = nullptr;
    FUZZ_CHECK(AllocBlock(ring, kReadAheadSize), "no memory for the ring");
    run.readAhead = true;
    run.port->Options = static_cast<uint16_t>(run.port->Options | kLayerKeptOption);
    run.port->InBuf = static_cast<uint8_t*>(ring);
    run.port->InEnd = run.port->InBuf + kReadAheadSize;
    uint8_t* start = run.port->InBuf + in.Range(0, kReadAheadSize - 1);
    run.port->InHead = start;
    run.port->InTail = start;
  }

  for (int steps = 0; steps < 200 && !in.Empty(); ++steps) run.Step();
  run.Finish();
  platform::host::ResetMachine();
  return 0;
}
