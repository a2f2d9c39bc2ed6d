// DetectAnsi for a caller on line: the kit's UART driver on an emulated UART
// (any of the four models, any rate), on the fixed clock, with the caller's
// reply bytes scheduled at random moments and random rates before, during
// and after the two probes, and at times a local key.
//
// The oracle, beyond the sanitizers:
// - a reply byte that was in the port clearly before the second probe's
//   wait ended makes it answer true, as does a local key; no byte before its
//   end and no key makes it false;
// - the caller receives exactly the two probes;
// - the call lasts the two waits (two seconds) and not much more;
// - what arrived before the end is thrown away; what arrives after is
//   kept, in order.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "kit/base/session_state.h"
#include "kit/base/utilities.h"
#include "kit/comm/driver_table.h"
#include "kit/comm/port_record.h"
#include "kit/comm/port_slots.h"
#include "kit/comm/uart_driver.h"
#include "kit/comm/uart_internal.h"
#include "kit/console/local_console.h"
#include "kit/output/output_path.h"
#include "platform/host/devices/test_peer.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_runtime.h"
#include "platform/host/host_screen.h"
#include "platform/host/host_serial.h"
#include "platform/screen.h"

namespace {

using platform::host::ModemLine;
using platform::host::UartModel;

const UartModel kModels[] = {UartModel::Uart8250B, UartModel::Uart16450, UartModel::Uart16550,
                             UartModel::Uart16550A};
const uint32_t kBauds[] = {1200, 2400, 9600, 19200, 38400, 57600, 115200};

struct Reply {
  uint8_t value;
  uint64_t readyAt;  // nanoseconds of machine time
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  platform::host::ResetMachine();
  platform::host::ScreenReset();
  platform::host::SetFixedClock(1997, 1, 5, 12, 0, 0, 0);
  platform::host::SetHeapLimit(-1);
  platform::host::ClearKeys();
  InstallHeapFailurePolicy();
  EmptyPortSlots();
  uart::PrepareInterruptEntries();
  InstallUartDriver();
  ActiveDriver.ReportError = ReportError;
  AnsiReset();
  AnsiOn = true;
  LocalMode = false;
  CarrierCheck = true;
  QuietMode = false;
  CodeMode = static_cast<uint8_t>(in.Range(0, 5));

  UartModel model = kModels[in.Byte() % 4];
  uint32_t baud = kBauds[in.Byte() % 7];
  bool localKey = (in.Byte() & 7) == 0;
  platform::host::TestPeer* peer = platform::host::AddUartWithTestPeer(model, 0x3F8, 4);
  FUZZ_CHECK(peer != nullptr, "no UART");
  platform::host::PeerSetLine(peer, ModemLine::Dcd, true);
  platform::host::PeerSetLine(peer, ModemLine::Cts, true);
  platform::host::PeerSetLine(peer, ModemLine::Dsr, true);
  OpenPort(KitPort, 0, 5000, 5000);
  FUZZ_CHECK(KitPort != nullptr, "open failed: %u", GetCommResult());
  ActiveDriver.SetLine(KitPort, baud, 0, 8, 1);
  bool fifo = model == UartModel::Uart16550A && in.Bit();
  uint8_t level = in.Byte() % 16;
  if (model == UartModel::Uart16550A) SetFifo(0x3F8, fifo, level);
  const uint8_t trigger = !fifo ? 1 : level >= 14 ? 14 : level >= 8 ? 8 : level >= 4 ? 4 : 1;

  // The replies: a start from just now to 3 s on, then gaps of 0 to about
  // 0.65 s (a gap of 0 is the line's full rate).
  const uint64_t charNs = 10 * 1000000000ull / baud;
  uint64_t start = platform::host::MachineMicroseconds() * 1000;
  std::vector<Reply> replies;
  uint64_t at = start + in.Range(0, 3000) * 1000000ull;
  uint32_t count = in.Range(0, 40);
  for (uint32_t i = 0; i < count && !in.Empty(); ++i) {
    // Bytes that are line control on no port here: any value.
    replies.push_back(Reply{in.Byte(), at});
    at += in.Bit() ? 0 : in.Range(0, 65535) * 10000ull;
  }
  for (const Reply& reply : replies)
    peer->incoming.push_back(platform::host::IncomingByte{reply.value, false, reply.readyAt});
  if (localKey) platform::host::PushKeys({'k'});

  bool answered = DetectAnsi();
  uint64_t end = platform::host::MachineMicroseconds() * 1000;
  uint64_t took = end - start;
  FUZZ_CHECK(took >= 1990000000ull && took <= 2200000000ull, "the probe took %llu ms",
             static_cast<unsigned long long>(took / 1000000));

  // When each reply byte was whole in the UART: one character after the
  // line had it and the byte before was done. The program sees the first
  // one then, or with the FIFO on once the trigger level is reached or four
  // characters passed with no byte coming in (the character timeout).
  const uint64_t margin = 2 * charNs + 1000000;
  std::vector<uint64_t> done;
  uint64_t freeAt = 0;
  for (const Reply& reply : replies) {
    freeAt = (reply.readyAt > freeAt ? reply.readyAt : freeAt) + charNs;
    done.push_back(freeAt);
  }
  uint64_t firstSeen = UINT64_MAX;
  for (size_t i = 0; i < done.size(); ++i) {
    if (i + 1 == trigger && done[i] < firstSeen) firstSeen = done[i];
    uint64_t timeout = done[i] + (trigger > 1 ? 4 * charNs : 0);
    if ((i + 1 == done.size() || done[i + 1] > timeout) && timeout < firstSeen) firstSeen = timeout;
  }
  bool clearlyBefore = firstSeen != UINT64_MAX && firstSeen + margin < end;
  bool anyBefore = false;
  size_t arrivedLate = 0;  // replies that may still be in the port afterwards
  size_t surelyLate = 0;   // replies that reached it only after the end
  for (size_t i = 0; i < replies.size(); ++i) {
    if (replies[i].readyAt < end) anyBefore = true;
    if (done[i] + 6 * charNs + 1000000 >= end) ++arrivedLate;
    if (replies[i].readyAt > end) ++surelyLate;
  }
  if (clearlyBefore || localKey)
    FUZZ_CHECK(answered, "no answer seen with a reply %s before the end", localKey ? "key" : "byte");
  if (!anyBefore && !localKey) FUZZ_CHECK(!answered, "an answer seen with nothing sent before the end");

  // The caller got the two probes and nothing else.
  platform::host::RunMachineFor(20 * charNs / 1000 + 1000);
  std::vector<uint8_t> probe = {' ', 0xFE, 27, '[', '6', 'n'};
  std::vector<uint8_t> both = probe;
  both.insert(both.end(), probe.begin(), probe.end());
  std::vector<uint8_t> sent = platform::host::PeerTakeSent(peer);
  FUZZ_CHECK(sent == both, "the caller got %zu bytes, not the two probes", sent.size());

  // Input from before the end is gone (but for what the chip's FIFO still
  // held below its trigger level), the rest stays in order.
  if (fifo) arrivedLate += 15;
  FUZZ_CHECK(KitPort->InCount <= arrivedLate, "%u bytes kept after the probe, %zu may have come after it",
             KitPort->InCount, arrivedLate);
  FUZZ_CHECK(!platform::KeyPressed(), "a local key survived the probe");
  uint64_t now = platform::host::MachineMicroseconds() * 1000;
  if (freeAt + 6 * charNs > now) platform::host::RunMachineFor((freeAt + 6 * charNs - now) / 1000 + 1000);
  std::vector<uint8_t> kept;
  while (ActiveDriver.CharReady(KitPort)) {
    uint8_t ch = 0;
    ActiveDriver.GetChar(KitPort, ch);
    kept.push_back(ch);
  }
  FUZZ_CHECK(kept.size() <= replies.size(), "more bytes kept than sent");
  size_t from = replies.size() - kept.size();
  for (size_t i = 0; i < kept.size(); ++i)
    FUZZ_CHECK(kept[i] == replies[from + i].value, "kept byte %zu is %02X, the caller's last bytes differ", i,
               kept[i]);
  FUZZ_CHECK(kept.size() >= surelyLate, "%zu bytes kept, %zu came after the probe", kept.size(), surelyLate);

  ActiveDriver.ClosePort(KitPort);
  platform::host::ResetMachine();
  return 0;
}
