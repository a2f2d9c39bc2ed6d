// The communications layer's start-up, in its fixed order, and the reset of all
// it keeps to the values a program starts with.
#include "kit/comm/driver_table.h"
#include "kit/comm/modem_record.h"
#include "kit/comm/port_slots.h"
#include "kit/comm/uart_driver.h"
#include "kit/comm/uart_internal.h"
#include "platform/runtime.h"

void CommInit() {
  InstallUnsupportedDriver();
  EmptyPortSlots();
  ExitStepBeforePorts = platform::GetExitStep();
  platform::SetExitStep(CloseAllPorts);
  InstallFossilDriver();
  // Installed last, so the UART driver is in force when the kit starts.
  InstallUartDriver();
  uart::PrepareInterruptEntries();
}

void ResetComm() {
  ActiveDriver = DriverTable{};
  KitPort = nullptr;
  SetCommResult(0);
  KitModem = nullptr;
  ExitStepBeforePorts = nullptr;
  EmptyPortSlots();
  uart::PrepareInterruptEntries();
  ResetUartPorts();
  ResetFossilDriver();
}
