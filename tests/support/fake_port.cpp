/*
 * Keeps one Line of test settings and counters beside one PortRecord, and plugs functions working
 * on them into ActiveDriver. Bytes the kit sends pass through PutChar into the line, where a test
 * reads them back. Installing clears both objects, so a test makes its settings afterwards,
 * through the returned reference.
 */
#include "fake_port.h"

#include "kit/base/session_state.h"
#include "kit/comm/port_slots.h"
#include "kit/console/local_console.h"
#include "kit/output/output_path.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_screen.h"

namespace fake_port {
namespace {

Line line;
PortRecord record;

bool TransmitReady(PortRecord*) {
  ++line.transmitPolls;
  if (line.busyPolls > 0) {
    --line.busyPolls;
    return false;
  }
  return true;
}

void PutChar(PortRecord*, uint8_t ch) { line.sent.push_back(static_cast<char>(ch)); }

bool CharReady(PortRecord*) { return line.charsWaiting > 0; }

uint8_t GetModemStatus(PortRecord*) {
  ++line.carrierQueries;
  // With carrierFor at 3, carrier shows until the third byte is sent. The mask below keeps
  // otherStatus from setting bit 0x80 itself.
  bool carrier = line.carrier && line.sent.size() < line.carrierFor;
  return static_cast<uint8_t>((carrier ? 0x80 : 0x00) | (line.otherStatus & 0x7F));
}

void FlushBuffers(PortRecord*, bool input, bool) {
  if (!input) return;
  ++line.inputFlushes;
  line.charsWaiting = 0;
}

void ClosePort(PortHandle& handle) {
  ReleasePortSlot(handle);
  handle = nullptr;
}

void OpenPort(PortHandle& handle, uint8_t, uint16_t, uint16_t) {
  // Only the record is renewed here; what the test set in the line before the open stays.
  record = PortRecord{};
  record.Options = kDefaultPortOptions;
  record.ErrorHandler = NoErrorHandler;
  record.CloseProc = ClosePort;
  TakePortSlot(&record, kFirstUartSlot);
  handle = &record;
  SetCommResult(0);
}

void SetModemControl(PortRecord*, bool, bool) {}

}  // namespace

Line& Install() {
  line = Line{};
  record = PortRecord{};
  record.CloseProc = nullptr;
  record.ErrorHandler = NoErrorHandler;
  // Must come before the assignments below, or it would undo them; entries they leave alone stay
  // unsupported.
  InstallUnsupportedDriver();
  ActiveDriver.TransmitReady = TransmitReady;
  ActiveDriver.PutChar = PutChar;
  ActiveDriver.CharReady = CharReady;
  ActiveDriver.GetModemStatus = GetModemStatus;
  ActiveDriver.FlushBuffers = FlushBuffers;
  KitPort = &record;
  return line;
}

Line& InstallToOpen() {
  Line& installed = Install();
  // Install pointed KitPort at the record; a program that opens its own port has to start without
  // one.
  KitPort = nullptr;
  ActiveDriver.OpenPort = OpenPort;
  ActiveDriver.SetModemControl = SetModemControl;
  return installed;
}

Line& Current() { return line; }

void Remove() {
  KitPort = nullptr;
  InstallUnsupportedDriver();
}

Line& BeginRemoteOutput() {
  platform::host::ResetMachine();
  platform::host::ScreenReset();
  AnsiReset();
  Line& installed = Install();
  AnsiOn = true;
  LocalMode = false;
  CarrierCheck = true;
  QuietMode = false;
  CodeMode = 4;
  return installed;
}

}  // namespace fake_port
