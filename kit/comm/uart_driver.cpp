// The direct UART driver's set of operations, as one constant table, and its
// install.
#include "kit/comm/uart_internal.h"

namespace {

// Callers reach these functions through ActiveDriver, so each signature must match its DriverTable
// member. Entries are bound by name but must follow the member order of DriverTable. ReportError
// is the one entry taken from outside the uart namespace.
constexpr DriverTable kUartOperations = {
    .OpenPortWith = uart::OpenPortWith,
    .OpenPort = uart::OpenPort,
    .ClosePort = uart::ClosePort,
    .SetLine = uart::SetLine,
    .GetLine = uart::GetLine,
    .SetModemControl = uart::SetModemControl,
    .GetModemControl = uart::GetModemControl,
    .GetChar = uart::GetChar,
    .PeekChar = uart::PeekChar,
    .PutChar = uart::PutChar,
    .StartTransmit = uart::StartTransmit,
    .CharReady = uart::CharReady,
    .TransmitReady = uart::TransmitReady,
    .SendBreak = uart::SendBreak,
    .ActivatePort = uart::ActivatePort,
    .DeactivatePort = uart::DeactivatePort,
    .SaveUartState = uart::SaveUartState,
    .RestoreUartState = uart::RestoreUartState,
    .ReportError = ReportError,
    .GetLineStatus = uart::GetLineStatus,
    .GetModemStatus = uart::GetModemStatus,
    .SetHardwareFlow = uart::SetHardwareFlow,
    .HardwareFlowState = uart::HardwareFlowState,
    .SetSoftwareFlow = uart::SetSoftwareFlow,
    .SoftwareFlowState = uart::SoftwareFlowState,
    .SetFlowChars = uart::SetFlowChars,
    .BufferStatus = uart::BufferStatus,
    .FlushBuffers = uart::FlushBuffers,
    .SetPortResources = uart::SetPortResources,
};
// Checked at compile time, which is why the table is constexpr.
static_assert(IsCompleteDriverTable(kUartOperations), "every UART operation is in the table");

}  // namespace

// Copies the whole table, so every operation switches together. Ports already open are not
// touched: CloseAllPorts uses the CloseProc kept in each record, not this table.
void InstallUartDriver() { ActiveDriver = kUartOperations; }
