// Connecting a UART port to its interrupt line and back, and the copy of the
// UART's registers and vector that lets a close hand the line back as found.
#include "kit/comm/uart_driver.h"
#include "kit/comm/uart_internal.h"
#include "platform/hardware_irq.h"
#include "platform/interrupt_lock.h"

namespace uart {
namespace {

// Reads away what the UART has pending, keeping the two status bytes.
void TakeStatus(PortRecord* port) {
  // Reading these registers clears the error and change bits in the UART, so the values go into
  // the record, replacing what it held.
  port->LineStatus = In(port, kLineStatus);
  port->ModemStatus = In(port, kModemStatus);
  In(port, kReceiveBuffer);
  In(port, kInterruptId);
}

// The divisor shares its two addresses with the data and interrupt-enable registers while the
// latch bit is set. The lock keeps the interrupt service from reading a divisor byte as a received
// character.
void ReadDivisor(const PortRecord* port, uint8_t lineControl, uint8_t& low, uint8_t& high) {
  platform::InterruptLock lock;
  Out(port, kLineControl, static_cast<uint8_t>(lineControl | kDivisorLatch));
  low = In(port, kDivisorLow);
  high = In(port, kDivisorHigh);
  Out(port, kLineControl, lineControl);
}

}  // namespace

void ActivatePort(PortRecord* port, bool hookVector) {
  platform::InterruptLock lock;
  Out(port, kInterruptEnable, 0);
  Out(port, kInterruptEnable, kReceiveInterrupts);
  TakeStatus(port);
  port->Irq = UartPorts.irq[port->PortNumber];
  // IRQ 8 to 15 belong to the second controller: IRQ 4 clears the option, IRQ 10 sets it.
  if (port->Irq < 8)
    port->Options = static_cast<uint16_t>(port->Options & ~kSecondControllerOption);
  else
    port->Options = static_cast<uint16_t>(port->Options | kSecondControllerOption);
  if (hookVector) HookInterruptEntry(port);
  platform::MaskIrq(port->Irq, false);
  // The second controller's requests reach the processor only through the first one's cascade
  // line.
  if (port->Irq >= 8) platform::MaskIrq(platform::kCascadeIrq, false);
  port->ModemControl = static_cast<uint8_t>(In(port, kModemControl) | kOut2Bit);
  Out(port, kModemControl, port->ModemControl);
  // Marked idle, the transmitter is started by the next StartTransmit that finds queued output,
  // without waiting for an interrupt.
  port->TransmitterIdle = 1;
  port->TxInterruptOn = 0;
}

// ClosePort passes false because it unhooks and restores the vector itself; a failed open passes
// true.
void DeactivatePort(PortRecord* port, bool restoreVector) {
  platform::InterruptLock lock;
  // Works from the record's copy, so OpenPort calls GetModemControl before this to keep DTR and
  // RTS as they are.
  port->ModemControl = static_cast<uint8_t>(port->ModemControl & ~kOut2Bit);
  Out(port, kModemControl, port->ModemControl);
  Out(port, kInterruptEnable, 0);
  TakeStatus(port);
  platform::MaskIrq(port->Irq, true);
  if (restoreVector) {
    UnhookInterruptEntry(port);
    platform::SetVector(port->Vector, port->SavedState.Vector);
  }
}

// Must run before the open changes any register, since RestoreUartState writes these values back.
void SaveUartState(PortRecord* port, UartState& state) {
  state.InterruptEnable = In(port, kInterruptEnable);
  state.ModemControl = In(port, kModemControl);
  state.LineControl = In(port, kLineControl);
  ReadDivisor(port, state.LineControl, state.DivisorLow, state.DivisorHigh);
  if (UartType(port->BaseAddress, false) == kUart16550A) state.FifoState = In(port, kInterruptId);
  for (uint8_t n = 0; n < kUartPortCount; ++n) {
    if (UartPorts.base[n] == port->BaseAddress) {
      state.Vector = platform::GetVector(UartPorts.vector[n]);
      break;
    }
  }
}

void RestoreUartState(PortRecord* port, UartState& state) {
  Out(port, kInterruptEnable, state.InterruptEnable);
  Out(port, kModemControl, state.ModemControl);
  {
    platform::InterruptLock lock;
    Out(port, kLineControl, static_cast<uint8_t>(state.LineControl | kDivisorLatch));
    Out(port, kDivisorLow, state.DivisorLow);
    Out(port, kDivisorHigh, state.DivisorHigh);
    Out(port, kLineControl, state.LineControl);
  }
  if (UartType(port->BaseAddress, false) == kUart16550A) {
    // The saved identification byte tells only whether the FIFOs were on, not their trigger level,
    // so a FIFO found on comes back at 8 bytes.
    const uint8_t kTriggerLevel = 8;
    if ((state.FifoState & kFifoBits) == kFifoBits)
      SetFifo(port->BaseAddress, true, kTriggerLevel);
    else
      SetFifo(port->BaseAddress, false, 0);
  }
  platform::InterruptLock lock;
  for (uint8_t n = 0; n < kUartPortCount; ++n) {
    if (UartPorts.base[n] == port->BaseAddress) platform::SetVector(UartPorts.vector[n], state.Vector);
  }
  TakeStatus(port);
}

}  // namespace uart
