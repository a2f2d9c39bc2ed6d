// The not-supported set: what the table holds while no driver provides an
// operation. Each entry takes the operation's arguments, leaves 8905 in
// CommResult and does nothing else; the queries answer false or 0.
#include "kit/comm/unsupported_driver.h"

#include "kit/comm/port_record.h"

// Named, because several operations share their names with the kit's
// inline callers in driver_table.h.
namespace unsupported {

// Shared by the entries below, so the result code is set in one place. Entries that return a value
// call it first and then answer, so the caller finds both the code and the neutral answer.
void NotSupported() { SetCommResult(kCommNotSupported); }

// The parameters are unnamed because none is read. Their types still matter: the function has to
// fit the table field it is assigned to, so a change to an operation's signature must be made here
// too.
void OpenPortWith(PortHandle&, uint8_t, uint32_t, uint8_t, uint8_t, uint8_t, uint16_t, uint16_t, uint16_t) {
  NotSupported();
}
void OpenPort(PortHandle&, uint8_t, uint16_t, uint16_t) { NotSupported(); }
// The handle is passed by reference but left as it was, so a caller cannot take an unchanged
// handle as proof that the port was closed.
void ClosePort(PortHandle&) { NotSupported(); }
void SetLine(PortRecord*, uint32_t, uint8_t, uint8_t, uint8_t) { NotSupported(); }
// The reference parameters are not written. A caller's variables keep their earlier contents, so
// CommResult has to be checked before they are used.
void GetLine(PortRecord*, uint32_t&, uint8_t&, uint8_t&, uint8_t&, bool) { NotSupported(); }
void SetModemControl(PortRecord*, bool, bool) { NotSupported(); }
void GetModemControl(PortRecord*, bool&, bool&) { NotSupported(); }
void GetChar(PortRecord*, uint8_t&) { NotSupported(); }
void PeekChar(PortRecord*, uint8_t&, uint16_t) { NotSupported(); }
void PutChar(PortRecord*, uint8_t) { NotSupported(); }
void StartTransmit(PortRecord*) { NotSupported(); }
// A loop that waits for true without also looking at CommResult would never end on this entry.
bool CharReady(PortRecord*) {
  NotSupported();
  return false;
}
bool TransmitReady(PortRecord*) {
  NotSupported();
  return false;
}
void SendBreak(PortRecord*) { NotSupported(); }
void ActivatePort(PortRecord*, bool) { NotSupported(); }
void DeactivatePort(PortRecord*, bool) { NotSupported(); }
void SaveUartState(PortRecord*, UartState&) { NotSupported(); }
void RestoreUartState(PortRecord*, UartState&) { NotSupported(); }
uint8_t GetLineStatus(PortRecord*) {
  NotSupported();
  return 0;
}
uint8_t GetModemStatus(PortRecord*) {
  NotSupported();
  return 0;
}
void SetHardwareFlow(PortRecord*, bool, uint16_t, uint16_t, uint16_t) { NotSupported(); }
uint8_t HardwareFlowState(PortRecord*) {
  NotSupported();
  return kFlowOff;
}
void SetSoftwareFlow(PortRecord*, bool, uint16_t, uint16_t, uint16_t) { NotSupported(); }
uint8_t SoftwareFlowState(PortRecord*) {
  NotSupported();
  return kFlowOff;
}
void SetFlowChars(PortRecord*, uint8_t, uint8_t, bool) { NotSupported(); }
// None of the four counts is set to 0; they stay as the caller passed them.
void BufferStatus(PortRecord*, uint16_t&, uint16_t&, uint16_t&, uint16_t&) { NotSupported(); }
void FlushBuffers(PortRecord*, bool, bool) { NotSupported(); }
void SetPortResources(uint8_t, uint16_t, uint8_t, uint8_t) { NotSupported(); }

}  // namespace unsupported

namespace {

// Designated initialisers must follow the order in which DriverTable declares its fields. A field
// left out would compile as null, which is what the assertion below is there to catch.
constexpr DriverTable kUnsupportedOperations = {
    .OpenPortWith = unsupported::OpenPortWith,
    .OpenPort = unsupported::OpenPort,
    .ClosePort = unsupported::ClosePort,
    .SetLine = unsupported::SetLine,
    .GetLine = unsupported::GetLine,
    .SetModemControl = unsupported::SetModemControl,
    .GetModemControl = unsupported::GetModemControl,
    .GetChar = unsupported::GetChar,
    .PeekChar = unsupported::PeekChar,
    .PutChar = unsupported::PutChar,
    .StartTransmit = unsupported::StartTransmit,
    .CharReady = unsupported::CharReady,
    .TransmitReady = unsupported::TransmitReady,
    .SendBreak = unsupported::SendBreak,
    .ActivatePort = unsupported::ActivatePort,
    .DeactivatePort = unsupported::DeactivatePort,
    .SaveUartState = unsupported::SaveUartState,
    .RestoreUartState = unsupported::RestoreUartState,
    // Not a not-supported entry: the install keeps whatever the table holds.
    .ReportError = ReportError,
    .GetLineStatus = unsupported::GetLineStatus,
    .GetModemStatus = unsupported::GetModemStatus,
    .SetHardwareFlow = unsupported::SetHardwareFlow,
    .HardwareFlowState = unsupported::HardwareFlowState,
    .SetSoftwareFlow = unsupported::SetSoftwareFlow,
    .SoftwareFlowState = unsupported::SoftwareFlowState,
    .SetFlowChars = unsupported::SetFlowChars,
    .BufferStatus = unsupported::BufferStatus,
    .FlushBuffers = unsupported::FlushBuffers,
    .SetPortResources = unsupported::SetPortResources,
};
static_assert(IsCompleteDriverTable(kUnsupportedOperations), "every entry is in the table");

}  // namespace

// Only the table changes here: no port is closed and CommResult is not set.
void InstallUnsupportedDriver() {
  // ReportError is the layer's own and stays whatever the table holds.
  auto reportError = ActiveDriver.ReportError;
  // The assignment overwrites every field, ReportError included, so the pointer in force has to be
  // read before it and put back after.
  ActiveDriver = kUnsupportedOperations;
  ActiveDriver.ReportError = reportError;
}
