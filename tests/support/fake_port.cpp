/*
 * Stands in for a serial driver by putting its own functions into the kit's driver table. Those
 * functions answer from one shared `line`, which the test sets, and record there what the kit
 * asked. There is one line and one port record for the whole process, so a new `Install` also
 * resets the line behind references handed out earlier.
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

// With `busyPolls` at 2 the answers are false, false, true. A stalled line answers false without
// using up `busyPolls`.
bool TransmitReady(PortRecord*) {
  ++line.transmitPolls;
  if (line.stalled) return false;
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
  line.calls.push_back("status");
  // With `carrierFor` at 5 the carrier shows while 0 to 4 bytes have been sent and is gone from
  // the fifth on. The mask below keeps `otherStatus` from setting the carrier bit, 0x80.
  bool carrier = line.carrier && line.sent.size() < line.carrierFor;
  return static_cast<uint8_t>((carrier ? 0x80 : 0x00) | (line.otherStatus & 0x7F));
}

void FlushBuffers(PortRecord*, bool input, bool) {
  if (!input) return;
  ++line.inputFlushes;
  if (!line.inputStays) line.charsWaiting = 0;
}

void ClosePort(PortHandle& handle) {
  ++line.closes;
  if (line.onClose) line.onClose();
  ReleasePortSlot(handle);
  handle = nullptr;
}

void OpenPort(PortHandle& handle, uint8_t portNumber, uint16_t inSize, uint16_t outSize) {
  line.calls.push_back("open");
  line.openedPort = portNumber;
  line.inSize = inSize;
  line.outSize = outSize;
  SetCommResult(line.openResult);
  // A failed open leaves `handle` and the record untouched and takes no slot.
  if (line.openResult != 0) return;
  record = PortRecord{};
  record.Options = kDefaultPortOptions;
  record.ErrorHandler = NoErrorHandler;
  record.CloseProc = ClosePort;
  // Registered like a real port, so the communications layer's exit step
  // closes it.
  TakePortSlot(&record, kFirstUartSlot);
  handle = &record;
}

void SetModemControl(PortRecord* port, bool dtr, bool rts) {
  line.calls.push_back(std::string("lines ") + (dtr ? "DTR" : "-") + (rts ? " RTS" : " -"));
  line.optionsAtModemControl = port->Options;
}

}  // namespace

Line& Install() {
  line = Line{};
  InstallDriver();
  return line;
}

void InstallDriver() {
  record = PortRecord{};
  record.CloseProc = nullptr;
  record.ErrorHandler = NoErrorHandler;
  // Fills the table first, so that entries not replaced below are the not-supported ones, not
  // those of an earlier driver.
  InstallUnsupportedDriver();
  ActiveDriver.TransmitReady = TransmitReady;
  ActiveDriver.PutChar = PutChar;
  ActiveDriver.CharReady = CharReady;
  ActiveDriver.GetModemStatus = GetModemStatus;
  ActiveDriver.FlushBuffers = FlushBuffers;
  KitPort = &record;
}

Line& InstallToOpen() {
  Line& installed = Install();
  // `Install` has pointed `KitPort` at the record, but here the program has to open the port
  // itself.
  KitPort = nullptr;
  ActiveDriver.OpenPort = OpenPort;
  ActiveDriver.SetModemControl = SetModemControl;
  return installed;
}

void TakeOverOpening() {
  ActiveDriver.OpenPort = OpenPort;
  ActiveDriver.GetModemStatus = GetModemStatus;
  ActiveDriver.SetModemControl = SetModemControl;
}

Line& Current() { return line; }

PortRecord* Record() { return &record; }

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
