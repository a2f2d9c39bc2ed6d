// Line settings, modem lines, the status registers and the break of a UART
// port.
#include "kit/comm/uart_internal.h"
#include "platform/interrupt_lock.h"

namespace uart {
namespace {

const uint32_t kLowestBaud = 110;
const uint32_t kHighestBaud = 115200;
// GetLine waits this many line-status reads for the transmitter to empty
// before it reads the divisor anyway.
const uint16_t kGetLinePolls = 30000;

// Line-control bits by parity code 0..4, data bits 5..8 and stop bits 1..2.
const uint8_t kParityBits[] = {0x00, 0x08, 0x18, 0x28, 0x38};
const uint8_t kDataBitsBits[] = {0x00, 0x01, 0x02, 0x03};
// Parity code by line-control bits 5-3; even values mean no parity.
const uint8_t kParityByBits[8] = {0, 1, 0, 2, 0, 3, 0, 4};

uint8_t LineControlFor(uint8_t parity, uint8_t dataBits, uint8_t stopBits) {
  uint8_t value = parity < sizeof kParityBits ? kParityBits[parity] : 0;
  if (dataBits >= 5 && dataBits <= 8) value = static_cast<uint8_t>(value | kDataBitsBits[dataBits - 5]);
  if (stopBits == 2) value = static_cast<uint8_t>(value | kTwoStopBits);
  return value;
}

}  // namespace

uint8_t TakeLineStatus(PortRecord* port) {
  uint8_t status = In(port, kLineStatus);
  port->LineStatus = static_cast<uint8_t>(port->LineStatus | status);
  if ((status & kBreakSeenBit) != 0) port->BreakSeen = 1;
  return status;
}

bool WaitForLineStatus(PortRecord* port, uint8_t bits) {
  for (uint16_t polls = 0; polls < kTransmitterPolls; ++polls) {
    // Each read and its keeping together; between reads the interrupt
    // service runs unless the caller has interrupts off.
    platform::InterruptLock lock;
    if ((TakeLineStatus(port) & bits) == bits) return true;
  }
  return false;
}

void SetLine(PortRecord* port, uint32_t baud, uint8_t parity, uint8_t dataBits, uint8_t stopBits) {
  SetCommResult(kCommOk);
  if (baud != 0) {
    if (baud < kLowestBaud || baud > kHighestBaud) {
      ActiveDriver.ReportError(kCommBadBaud, port);
      return;
    }
    uint16_t divisor = static_cast<uint16_t>(kDivisorClock / baud);
    {
      platform::InterruptLock lock;
      Out(port, kLineControl, kDivisorLatch);
      Out(port, kDivisorLow, static_cast<uint8_t>(divisor));
      Out(port, kDivisorHigh, static_cast<uint8_t>(divisor >> 8));
      Out(port, kLineControl, port->LineControl);
    }
    port->Baud = baud;
  }
  port->LineControl = LineControlFor(parity, dataBits, stopBits);
  Out(port, kLineControl, port->LineControl);
  port->Parity = parity;
  port->DataBits = dataBits;
  port->StopBits = stopBits;
  if (baud != 0) {
    // A new rate starts the status afresh.
    platform::InterruptLock lock;
    port->LineStatus = In(port, kLineStatus);
    port->ModemStatus = In(port, kModemStatus);
    In(port, kReceiveBuffer);
    In(port, kInterruptId);
  }
}

void GetLine(PortRecord* port, uint32_t& baud, uint8_t& parity, uint8_t& dataBits, uint8_t& stopBits,
             bool fromDevice) {
  if (fromDevice) {
    uint8_t lineControl;
    uint16_t divisor;
    {
      platform::InterruptLock lock;
      // The divisor latch is reached only once the character in progress
      // is out, so that it is not cut short.
      for (uint16_t polls = 0; polls < kGetLinePolls; ++polls) {
        if ((In(port, kLineStatus) & kTransmitterEmpty) != 0) break;
      }
      lineControl = In(port, kLineControl);
      Out(port, kLineControl, static_cast<uint8_t>(lineControl | kDivisorLatch));
      divisor = static_cast<uint16_t>(In(port, kDivisorLow) | (In(port, kDivisorHigh) << 8));
      Out(port, kLineControl, lineControl);
    }
    port->Baud = divisor == 0 ? kDivisorClock : kDivisorClock / divisor;
    port->DataBits = static_cast<uint8_t>((lineControl & kWordLengthBits) + 5);
    port->StopBits = (lineControl & kTwoStopBits) != 0 ? 2 : 1;
    port->Parity = kParityByBits[(lineControl >> 3) & 7];
  }
  baud = port->Baud;
  parity = port->Parity;
  dataBits = port->DataBits;
  stopBits = port->StopBits;
}

void SetModemControl(PortRecord* port, bool dtr, bool rts) {
  // OUT2 stays on: without it the UART's interrupts never reach the
  // controller.
  platform::InterruptLock lock;
  port->ModemControl = static_cast<uint8_t>(kOut2Bit | (dtr ? kDtrBit : 0) | (rts ? kRtsBit : 0));
  Out(port, kModemControl, port->ModemControl);
}

void GetModemControl(PortRecord* port, bool& dtr, bool& rts) {
  uint8_t value;
  {
    platform::InterruptLock lock;
    value = In(port, kModemControl);
    port->ModemControl = value;
  }
  dtr = (value & kDtrBit) != 0;
  rts = (value & kRtsBit) != 0;
}

uint8_t GetLineStatus(PortRecord* port) {
  platform::InterruptLock lock;
  uint8_t status = In(port, kLineStatus);
  port->LineStatus = status;
  return status;
}

uint8_t GetModemStatus(PortRecord* port) {
  // The interrupt service keeps it, with the change bits it has seen.
  return port->ModemStatus;
}

void SendBreak(PortRecord* port) {
  // The waits (up to three character times) leave interrupts as the caller
  // has them, so the receive interrupt is served meanwhile and a UART
  // without a FIFO does not overrun; BreakOn keeps the service's output and
  // flow characters out of the holding register until the break ends. Each
  // wait is bounded: a dead UART shortens the break instead of hanging the
  // program.
  uint8_t lineControl;
  {
    platform::InterruptLock lock;
    port->BreakOn = 1;
    lineControl = In(port, kLineControl);
  }
  // The zero character goes only into an empty holding register: one
  // still full keeps its character, and the break then lasts the wait.
  if (WaitForLineStatus(port, kHoldingEmpty)) Out(port, kTransmitHolding, 0);
  WaitForLineStatus(port, kHoldingEmpty);
  Out(port, kLineControl, static_cast<uint8_t>(lineControl | kBreakBit));
  // The break lasts while the zero character shifts out.
  WaitForLineStatus(port, kTransmitterEmpty);
  platform::InterruptLock lock;
  Out(port, kLineControl, lineControl);
  port->BreakOn = 0;
  ResumeAfterBreak(port);
}

}  // namespace uart
