/*
 * Gives each serial test a newly reset machine and undoes its changes afterwards. SetUp resets the
 * machine before installing the heap policy and UART driver, then copies the port tables; TearDown
 * closes the port, restores those copies and resets the machine again.
 */
#include "serial_fixture.h"

#include "kit/base/utilities.h"
#include "kit/comm/port_slots.h"
#include "kit/comm/uart_internal.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_runtime.h"
#include "platform/host/host_screen.h"
#include "platform/host/host_serial.h"
#include "platform/runtime.h"
#include "support/machine_fixture.h"

void SerialFixture::SetUp() {
  machine_fixture::FreshMachine(machine_fixture::kJanuary1997Noon);
  platform::host::SetHeapLimit(-1);
  InstallHeapFailurePolicy();
  EmptyPortSlots();
  uart::PrepareInterruptEntries();
  ActiveDriver.ReportError = ReportError;
  InstallUartDriver();
  SetCommResult(0);
  for (uint8_t n = 0; n < kUartPortCount; ++n) {
    savedBase[n] = UartPorts.base[n];
    savedIrq[n] = UartPorts.irq[n];
    savedVector[n] = UartPorts.vector[n];
  }
  savedCom34Mode = Com34Mode;
}

void SerialFixture::TearDown() {
  platform::host::SetHeapLimit(-1);
  // A test that closes the port itself must set `port` to null, or it is closed again here.
  if (port != nullptr) port->CloseProc(port);
  EmptyPortSlots();
  uart::PrepareInterruptEntries();
  for (uint8_t n = 0; n < kUartPortCount; ++n) {
    UartPorts.base[n] = savedBase[n];
    UartPorts.irq[n] = savedIrq[n];
    UartPorts.vector[n] = savedVector[n];
  }
  Com34Mode = savedCom34Mode;
  platform::host::ResetMachine();
}

void SerialFixture::RunFor(uint64_t microseconds) { platform::host::RunMachineFor(microseconds); }

bool SerialFixture::HeapHas(uint16_t bytes) {
  void* block = nullptr;
  // The block goes back at once, so asking leaves the heap's free space as it was.
  if (!AllocBlock(block, bytes)) return false;
  FreeBlock(block, bytes);
  return true;
}
