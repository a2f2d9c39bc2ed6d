// Port start-up: the last step of the kit start-up for a session with a
// caller. It picks the driver the node configuration names, opens the node's
// port, stops when the port cannot be opened or the caller is gone, and sets
// the port up so that the caller's line stays up after the program ends.
#include "kit/session/port_startup.h"

#include "kit/base/session_state.h"
#include "kit/base/utilities.h"
#include "kit/comm/driver_table.h"
#include "kit/comm/modem_record.h"
#include "kit/comm/port_record.h"
#include "kit/comm/uart_driver.h"
#include "kit/output/lost_caller.h"
#include "kit/session/node_files.h"
#include "platform/runtime.h"
#include "platform/screen.h"

namespace {

// The kit's buffer sizes for both directions.
const uint16_t kReceiveBufferSize = 5000;
const uint16_t kTransmitBufferSize = 5000;
// Ports 0 to 7 can be named in the node configuration; any other number
// opens port 0.
const uint16_t kHighestPortNumber = 7;
const uint8_t kFifoTriggerLevel = 8;

struct DriverChoice {
  uint8_t commDriver;  // CommDriver value of the node configuration
  void (*install)();
  bool isUart;  // the FIFO of a 16550A is switched on for this driver
};
// Any CommDriver value not listed keeps the driver installed at
// initialisation (the UART driver).
const DriverChoice kDriverChoices[] = {
    {1, InstallUartDriver, true},
    {3, InstallFossilDriver, false},
};

uint8_t StartupPortNumber = 0;
// Whether start-up itself installed the UART driver; only then is the FIFO
// step taken.
bool UartInstalledByStartup = false;

void WriteLine(TextView text) { platform::WriteStdOutLine(text.chars, text.length); }

void InstallNamedDriver(uint8_t commDriver) {
  for (const DriverChoice& choice : kDriverChoices) {
    if (choice.commDriver == commDriver) {
      choice.install();
      UartInstalledByStartup = choice.isUart;
      return;
    }
  }
}

}  // namespace

void ResetPortStartup() {
  StartupPortNumber = 0;
  UartInstalledByStartup = false;
  SessionLineAttacher = nullptr;
}

namespace {

// Installs the driver the node configuration names and opens its port,
// on the line the door's -P names when it names one.
bool OpenConfiguredPort() {
  KitPort = nullptr;
  UartInstalledByStartup = false;
  InstallNamedDriver(NodeConfig.CommDriver());

  uint16_t configured = NodeConfig.PortNumber();
  StartupPortNumber = configured <= kHighestPortNumber ? static_cast<uint8_t>(configured) : 0;
  if (SessionLineAttacher != nullptr) {
    bool (*attach)(uint8_t) = SessionLineAttacher;
    SessionLineAttacher = nullptr;  // once: a report of its failure opens the port without it
    if (!attach(StartupPortNumber)) return false;
  }

  OpenPort(KitPort, StartupPortNumber, kReceiveBufferSize, kTransmitBufferSize);
  return GetCommResult() == kCommOk;
}

// Sets the open port up so that the caller stays on line after the program.
void KeepCallerOnClose() {
  if (UartInstalledByStartup) {
    // A 16550A's FIFO takes characters in bursts, so a busy machine loses
    // none between two interrupts.
    uint16_t base = PortBaseAddress(KitPort);
    if (UartType(base, false) == kUart16550A) SetFifo(base, true, kFifoTriggerLevel);
  }

  // Closing then puts the UART back as it was found instead of dropping the
  // modem-control lines, so the caller stays on line after the door.
  SetPortOptions(KitPort, kRestoreStateOnClose);
  ClearPortOptions(KitPort, kDropLinesOnClose);
  // Without carrier checking the line may have no carrier line at all (a
  // null modem): the last output still goes out at the close.
  if (!CarrierCheck) SetPortOptions(KitPort, kDrainWithoutCarrier);

  CreateModemRecord(KitModem, KitPort);

  SetModemControl(KitPort, true, true);
}

}  // namespace

bool (*SessionLineAttacher)(uint8_t port) = nullptr;

void PortStartup() {
  if (!OpenConfiguredPort()) {
    Text line;
    line.Assign("Failed to open port: ");
    line.Append(IntToText(GetCommResult(), 0));
    WriteLine(line);
    platform::Halt(0);
  }
  if (CarrierCheck && !CarrierDetect(KitPort)) EndForLostCaller();
  KeepCallerOnClose();
}

bool OpenPortForReport() {
  if (!OpenConfiguredPort()) return false;
  KeepCallerOnClose();
  return CarrierDetect(KitPort);
}
