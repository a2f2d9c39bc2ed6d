// The driver table, the kit's port handle and the layer's result word, with
// the few port operations that are the layer's own rather than a driver's.
#include "kit/comm/driver_table.h"

#include "kit/comm/port_record.h"
#include "kit/comm/uart_internal.h"
#include "platform/interrupt_lock.h"
#include "platform/machine.h"

DriverTable ActiveDriver;
PortHandle KitPort;

namespace {

// One word for all ports. The interrupt service never touches it, so it
// needs no protection.
uint16_t CommResult;

}  // namespace

uint16_t GetCommResult() { return CommResult; }
void SetCommResult(uint16_t code) { CommResult = code; }

void NoErrorHandler(uint32_t data, uint16_t& code) {}

void ReportError(uint16_t code, PortRecord* port) {
  CommResult = code;
  if (port == nullptr || port->ErrorHandler == nullptr || port->ErrorHandler == NoErrorHandler) return;
  port->ErrorHandler(port->ErrorHandlerData, code);
}

uint16_t PutBlock(PortRecord* port, const uint8_t* bytes, uint16_t count) {
  return ActiveDriver.PutChar == uart::PutChar ? uart::PutBlock(port, bytes, count) : 0;
}

bool CarrierDetect(PortRecord* port) { return (ReadModemStatus(port, 0xFF) & kCarrierStatus) != 0; }

uint8_t ReadModemStatus(PortRecord* port, uint8_t keepMask) {
  // Without an open port there is no line, and so no carrier.
  if (port == nullptr) return 0;
  // The interrupt service updates ModemStatus too. Taking the status and
  // clearing its change bits in one section with interrupts off means a
  // change the service records can only come before the read (and is
  // returned) or after the clearing (and is kept): none is lost in between.
  platform::InterruptLock lock;
  port->ModemStatus = ActiveDriver.GetModemStatus(port);
  uint8_t status = port->ModemStatus;
  port->ModemStatus = static_cast<uint8_t>(status & keepMask);
  return status;
}

uint16_t PortBaseAddress(PortRecord* port) { return port->BaseAddress; }

void SetPortOptions(PortRecord* port, uint16_t bits) {
  port->Options = static_cast<uint16_t>(port->Options | (bits & ~kProtectedOptionBits));
}

void ClearPortOptions(PortRecord* port, uint16_t bits) {
  port->Options = static_cast<uint16_t>(port->Options & ~(bits & ~kProtectedOptionBits));
}

void FlushInput(PortRecord* port) { ActiveDriver.FlushBuffers(port, true, false); }
