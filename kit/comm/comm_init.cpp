// The communications layer's start-up, in its fixed order.
#include "kit/comm/driver_table.h"
#include "kit/comm/port_slots.h"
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
