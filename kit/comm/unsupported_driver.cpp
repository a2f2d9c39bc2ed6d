// The not-supported set: what the table holds while no driver provides an
// operation. Each entry takes the operation's arguments, leaves 8905 in
// CommResult and does nothing else; the queries answer false or 0.
#include "kit/comm/driver_table.h"

namespace {
// Named, because several operations share their names with the kit's
// inline callers in driver_table.h.
namespace unsupported {

void NotSupported() { SetCommResult(kCommNotSupported); }

void OpenPortWith(PortHandle&, uint8_t, uint32_t, uint8_t, uint8_t, uint8_t, uint16_t, uint16_t, uint16_t) {
  NotSupported();
}
void OpenPort(PortHandle&, uint8_t, uint16_t, uint16_t) { NotSupported(); }
void ClosePort(PortHandle&) { NotSupported(); }
void SetLine(PortRecord*, uint32_t, uint8_t, uint8_t, uint8_t) { NotSupported(); }
void GetLine(PortRecord*, uint32_t&, uint8_t&, uint8_t&, uint8_t&, bool) { NotSupported(); }
void SetModemControl(PortRecord*, bool, bool) { NotSupported(); }
void GetModemControl(PortRecord*, bool&, bool&) { NotSupported(); }
void GetChar(PortRecord*, uint8_t&) { NotSupported(); }
void PeekChar(PortRecord*, uint8_t&, uint16_t) { NotSupported(); }
void PutChar(PortRecord*, uint8_t) { NotSupported(); }
void StartTransmit(PortRecord*) { NotSupported(); }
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
  return 0;
}
void SetSoftwareFlow(PortRecord*, bool, uint16_t, uint16_t, uint16_t) { NotSupported(); }
uint8_t SoftwareFlowState(PortRecord*) {
  NotSupported();
  return 0;
}
void SetFlowChars(PortRecord*, uint8_t, uint8_t, bool) { NotSupported(); }
void BufferStatus(PortRecord*, uint16_t&, uint16_t&, uint16_t&, uint16_t&) { NotSupported(); }
void FlushBuffers(PortRecord*, bool, bool) { NotSupported(); }
void SetPortResources(uint8_t, uint16_t, uint8_t, uint8_t) { NotSupported(); }

}  // namespace unsupported
}  // namespace

void InstallUnsupportedDriver() {
  // ReportError is the layer's own and stays whatever the table holds.
  ActiveDriver.OpenPortWith = unsupported::OpenPortWith;
  ActiveDriver.OpenPort = unsupported::OpenPort;
  ActiveDriver.ClosePort = unsupported::ClosePort;
  ActiveDriver.SetLine = unsupported::SetLine;
  ActiveDriver.GetLine = unsupported::GetLine;
  ActiveDriver.SetModemControl = unsupported::SetModemControl;
  ActiveDriver.GetModemControl = unsupported::GetModemControl;
  ActiveDriver.GetChar = unsupported::GetChar;
  ActiveDriver.PeekChar = unsupported::PeekChar;
  ActiveDriver.PutChar = unsupported::PutChar;
  ActiveDriver.StartTransmit = unsupported::StartTransmit;
  ActiveDriver.CharReady = unsupported::CharReady;
  ActiveDriver.TransmitReady = unsupported::TransmitReady;
  ActiveDriver.SendBreak = unsupported::SendBreak;
  ActiveDriver.ActivatePort = unsupported::ActivatePort;
  ActiveDriver.DeactivatePort = unsupported::DeactivatePort;
  ActiveDriver.SaveUartState = unsupported::SaveUartState;
  ActiveDriver.RestoreUartState = unsupported::RestoreUartState;
  ActiveDriver.GetLineStatus = unsupported::GetLineStatus;
  ActiveDriver.GetModemStatus = unsupported::GetModemStatus;
  ActiveDriver.SetHardwareFlow = unsupported::SetHardwareFlow;
  ActiveDriver.HardwareFlowState = unsupported::HardwareFlowState;
  ActiveDriver.SetSoftwareFlow = unsupported::SetSoftwareFlow;
  ActiveDriver.SoftwareFlowState = unsupported::SoftwareFlowState;
  ActiveDriver.SetFlowChars = unsupported::SetFlowChars;
  ActiveDriver.BufferStatus = unsupported::BufferStatus;
  ActiveDriver.FlushBuffers = unsupported::FlushBuffers;
  ActiveDriver.SetPortResources = unsupported::SetPortResources;
}
