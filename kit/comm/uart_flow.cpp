// Flow control of a UART port: XON/XOFF characters, and the modem lines
// (DTR/RTS to hold the remote, CTS/DSR to hold this side).
#include "kit/base/utilities.h"
#include "kit/comm/uart_internal.h"
#include "platform/interrupt_lock.h"

namespace uart {
namespace {

const uint16_t kLowestThreshold = 10;

// SetHardwareFlow options: each gate or hold a bit, and the bit that
// inverts the level it waits for.
struct FlowOption {
  uint16_t option;
  uint16_t inverted;
  uint8_t line;
};
const FlowOption kOutputGates[] = {
    {kGateOnDsr, kDsrInverted, kDsrStatus},
    {kGateOnCts, kCtsInverted, kCtsStatus},
};
const FlowOption kInputHolds[] = {
    {kHoldWithDtr, kDtrInverted, kDtrBit},
    {kHoldWithRts, kRtsInverted, kRtsBit},
};

bool ThresholdsValid(PortRecord* port, uint16_t stopAt, uint16_t resumeAt) {
  return InRange(stopAt, kLowestThreshold, port->InSize) && InRange(resumeAt, kLowestThreshold, stopAt);
}

// The state code of both flow-state queries.
uint8_t FlowState(bool on, bool holdingRemote, bool outputHeld) {
  if (!on) return kFlowOff;
  if (holdingRemote && outputHeld) return kBothHeld;
  if (holdingRemote) return kHoldingRemote;
  if (outputHeld) return kOutputHeld;
  return kFlowing;
}

}  // namespace

void ReleaseHeldLines(PortRecord* port) {
  platform::InterruptLock lock;
  if (port->HwInHeld != 1) return;
  bool dtr = (port->ModemControl & kDtrBit) != 0;
  bool rts = (port->ModemControl & kRtsBit) != 0;
  if ((port->HwInMask & kDtrBit) != 0) dtr = (port->HwInLevels & kDtrBit) != 0;
  if ((port->HwInMask & kRtsBit) != 0) rts = (port->HwInLevels & kRtsBit) != 0;
  uart::SetModemControl(port, dtr, rts);
  port->HwInHeld = 0;
}

void ReleaseRemoteXoff(PortRecord* port) {
  platform::InterruptLock lock;
  if (port->XoffSent != 1) return;
  port->XoffSent = 0;
  SendFlowChar(port);
}

void SetSoftwareFlow(PortRecord* port, bool enable, uint16_t stopAt, uint16_t resumeAt, uint16_t options) {
  SetCommResult(kCommOk);
  if (!enable) {
    platform::InterruptLock lock;
    // Neither side stays stopped by a flow control that is gone: the
    // remote gets its XON, and output a received XOFF held goes now.
    ReleaseRemoteXoff(port);
    port->SwFlow = 0;
    StartTransmit(port);
    return;
  }
  if ((options & kHoldRemoteFlow) != 0 && !ThresholdsValid(port, stopAt, resumeAt)) {
    ActiveDriver.ReportError(kCommBadFlowThresholds, port);
    return;
  }
  platform::InterruptLock lock;
  // The new setting starts with both sides free to send.
  ReleaseRemoteXoff(port);
  port->SwFlow = static_cast<uint8_t>(options);
  port->SwStopAt = stopAt;
  port->SwResumeAt = resumeAt;
  port->XoffReceived = 0;
  StartTransmit(port);
}

uint8_t SoftwareFlowState(PortRecord* port) {
  return FlowState(port->SwFlow != 0, port->XoffSent == 1, port->XoffReceived == 1);
}

void SetFlowChars(PortRecord* port, uint8_t xon, uint8_t xoff, bool resume) {
  platform::InterruptLock lock;
  if (resume && port->XoffReceived == 1) {
    port->XoffReceived = 0;
    if (port->OutCount > 0) StartTransmit(port);
  }
  // One character cannot both stop and restart the line.
  if (xon != xoff) {
    port->XonChar = xon;
    port->XoffChar = xoff;
  }
}

void SetHardwareFlow(PortRecord* port, bool enable, uint16_t stopAt, uint16_t resumeAt, uint16_t options) {
  SetCommResult(kCommOk);
  if (!enable) {
    platform::InterruptLock lock;
    // Neither side stays stopped by a flow control that is gone: the
    // holding lines go back up, and output the modem lines held goes now.
    ReleaseHeldLines(port);
    port->HwInMask = 0;
    port->HwOutMask = 0;
    StartTransmit(port);
    return;
  }
  if (options == 0) {
    ActiveDriver.ReportError(kCommBadArgument, port);
    return;
  }
  if ((options & kInputHoldOptions) != 0 && !ThresholdsValid(port, stopAt, resumeAt)) {
    ActiveDriver.ReportError(kCommBadFlowThresholds, port);
    return;
  }
  uint8_t outMatch = 0, outMask = 0, inLevels = 0, inMask = 0;
  for (const FlowOption& gate : kOutputGates) {
    if ((options & gate.option) == 0) continue;
    outMask = static_cast<uint8_t>(outMask | gate.line);
    if ((options & gate.inverted) == 0) outMatch = static_cast<uint8_t>(outMatch | gate.line);
  }
  for (const FlowOption& hold : kInputHolds) {
    if ((options & hold.option) == 0) continue;
    inMask = static_cast<uint8_t>(inMask | hold.line);
    if ((options & hold.inverted) == 0) inLevels = static_cast<uint8_t>(inLevels | hold.line);
  }
  platform::InterruptLock lock;
  ReleaseHeldLines(port);  // the new setting starts with the remote free to send
  port->HwOutMatch = outMatch;
  port->HwOutMask = outMask;
  port->HwInLevels = inLevels;
  port->HwInMask = inMask;
  port->HwStopAt = stopAt;
  port->HwResumeAt = resumeAt;
  // New gates may release output the old ones held.
  StartTransmit(port);
}

uint8_t HardwareFlowState(PortRecord* port) {
  return FlowState(port->HwInMask != 0 || port->HwOutMask != 0, port->HwInHeld == 1,
                   port->TxHold == kHeldByModemLines);
}

}  // namespace uart
