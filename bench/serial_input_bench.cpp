// Benchmark: 1 MiB sent by the caller at the full line rate (115200 bit/s)
// into a 5000-byte receive ring, while the door reads in bursts and is busy
// in between (as a door writing a file would be) for longer than the ring
// lasts at that rate. Runs with modem-line (RTS) flow control, with XON/XOFF,
// and once without flow control for comparison. The caller is the test peer
// on the emulated UART and behaves as a modem does: it stops sending when RTS
// drops or an XOFF arrives, after the characters already on their way. The
// machine runs on the fixed clock, so the figures are the same every run.
// Reports bytes received, bytes that differ, Overflows and how often the
// caller was held.
#include <cstdio>
#include <string>
#include <vector>

#include "kit/base/utilities.h"
#include "kit/comm/driver_table.h"
#include "kit/comm/port_record.h"
#include "kit/comm/port_slots.h"
#include "kit/comm/uart_driver.h"
#include "kit/comm/uart_internal.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_screen.h"
#include "platform/host/host_serial.h"

namespace {

const size_t kTotal = 1024 * 1024;
const uint64_t kCharMicroseconds = 87;      // 10 bits at 115200 bit/s
const size_t kChunk = 8;                    // the caller's characters on their way at once
const size_t kReadBurst = 20000;            // characters the door reads between busy spells
const uint64_t kBusyMicroseconds = 600000;  // 600 ms: about 6900 characters' time

enum class Flow { None, Hardware, Software };

struct Result {
  size_t received = 0;
  size_t wrong = 0;
  uint32_t overflowsSeen = 0;  // Overflows added up, and 12921 reports
  uint32_t holds = 0;          // times the caller was told to stop
};

uint8_t Pattern(size_t i) {
  // Never XON or XOFF, so software flow sees only real flow characters.
  uint8_t b = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
  return b == 0x11 || b == 0x13 ? static_cast<uint8_t>(b + 1) : b;
}

Result Run(Flow flow) {
  platform::host::ResetMachine();
  platform::host::SetFixedClock(1997, 1, 5, 12, 0, 0, 0);
  InstallHeapFailurePolicy();
  EmptyPortSlots();
  uart::PrepareInterruptEntries();
  ActiveDriver.ReportError = ReportError;
  InstallUartDriver();
  platform::host::TestPeer* peer =
      platform::host::AddUartWithTestPeer(platform::host::UartModel::Uart16550A, 0x3F8, 4);
  PortHandle port = nullptr;
  OpenPort(port, 0, 5000, 5000);
  Result result;
  if (port == nullptr) return result;
  SetFifo(0x3F8, true, 8);
  ActiveDriver.SetLine(port, 115200, 0, 8, 1);
  ActiveDriver.SetModemControl(port, true, true);
  if (flow == Flow::Hardware) ActiveDriver.SetHardwareFlow(port, true, 4000, 1000, 2);
  if (flow == Flow::Software) ActiveDriver.SetSoftwareFlow(port, true, 4000, 1000, 1);

  size_t injected = 0;
  bool xoff = false;
  bool wasHeld = false;
  // The caller: keeps a few characters on their way unless held.
  auto callerStep = [&] {
    for (uint8_t b : platform::host::PeerTakeSent(peer)) {
      if (b == 0x13) xoff = true;
      if (b == 0x11) xoff = false;
    }
    bool held = (flow == Flow::Hardware && !platform::host::PeerOutputs(peer).rts) ||
                (flow == Flow::Software && xoff);
    if (held && !wasHeld) ++result.holds;
    wasHeld = held;
    if (held || injected >= kTotal || platform::host::PeerPendingBytes(peer) > 0) return;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < kChunk && injected < kTotal; ++i) bytes.push_back(Pattern(injected++));
    platform::host::PeerInject(peer, bytes);
  };
  auto pass = [&](uint64_t microseconds) {
    for (uint64_t t = 0; t < microseconds; t += kChunk * kCharMicroseconds) {
      callerStep();
      platform::host::RunMachineFor(kChunk * kCharMicroseconds);
    }
  };

  uint64_t idleSpells = 0;
  while (result.received < kTotal && idleSpells < 1000) {
    // Reading: everything that comes, for a burst.
    size_t burst = 0;
    while (burst < kReadBurst && result.received < kTotal) {
      if (!ActiveDriver.CharReady(port)) {
        pass(kChunk * kCharMicroseconds);
        if (injected >= kTotal && !ActiveDriver.CharReady(port) &&
            platform::host::PeerPendingBytes(peer) == 0) {
          ++idleSpells;
          if (idleSpells > 100) break;
        }
        continue;
      }
      uint8_t ch = 0;
      ActiveDriver.GetChar(port, ch);
      if (GetCommResult() == 12921) ++result.overflowsSeen;
      if (ch != Pattern(result.received)) ++result.wrong;
      ++result.received;
      ++burst;
      if (burst % 64 == 0) pass(0), callerStep();
    }
    // Busy: the door reads nothing for a while.
    pass(kBusyMicroseconds);
  }
  result.overflowsSeen += port->Overflows;
  ActiveDriver.ClosePort(port);
  return result;
}

}  // namespace

int main() {
  setenv("GANTRY_SCREEN", "none", 1);
  struct Row {
    Flow flow;
    const char* name;
  } rows[] = {
      {Flow::Hardware, "RTS/CTS"}, {Flow::Software, "XON/XOFF"}, {Flow::None, "none (for comparison)"}};
  std::printf("1 MiB at 115200 bit/s into a 5000-byte ring, the door busy %llu ms every %zu bytes\n",
              static_cast<unsigned long long>(kBusyMicroseconds / 1000), kReadBurst);
  for (const Row& row : rows) {
    Result r = Run(row.flow);
    std::printf("  %-22s received %zu of %zu, differing %zu, overflows %u, caller held %u times\n", row.name,
                r.received, kTotal, r.wrong, r.overflowsSeen, r.holds);
  }
  return 0;
}
