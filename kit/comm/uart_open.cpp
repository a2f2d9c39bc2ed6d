// Opening and closing a UART port. An open that fails releases everything it
// had taken (buffers, record, slot, interrupt entry) and leaves the handle
// empty, so a failed open costs the program nothing.
#include "kit/base/utilities.h"
#include "kit/comm/port_slots.h"
#include "kit/comm/uart_driver.h"
#include "kit/comm/uart_internal.h"
#include "platform/hardware_irq.h"
#include "platform/interrupt_lock.h"
#include "platform/tick.h"

namespace uart {
namespace {

const uint16_t kSmallestBuffer = 10;
// A ring must lie inside one 64 KiB segment with room for the heap's own
// rounding; the interrupt service's wrap tests rely on it.
const uint16_t kLargestBuffer = 65521;

void ReleaseBuffersAndRecord(PortRecord* port) {
  void* block = port->InBuf;
  FreeBlock(block, port->InSize);
  block = port->OutBuf;
  FreeBlock(block, port->OutSize);
  block = port;
  FreeBlock(block, sizeof(PortRecord));
}

void ClearRecord(PortRecord* port) {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(port);
  for (uint16_t i = 0; i < sizeof(PortRecord); ++i) bytes[i] = 0;
}

// The record is all zeros from AllocatePort (no flow control, empty rings,
// nothing held or pending): what starts otherwise is set here.
void InitialiseRecord(PortRecord* port) {
  port->XonChar = kDefaultXonChar;
  port->XoffChar = kDefaultXoffChar;
  port->InHead = port->InBuf;
  port->InTail = port->InBuf;
  port->InEnd = port->InBuf + port->InSize;
  port->OutHead = port->OutBuf;
  port->OutTail = port->OutBuf;
  port->OutEnd = port->OutBuf + port->OutSize;
  port->Options = kDefaultPortOptions;
  port->TransmitterIdle = 1;
  port->CloseProc = ClosePort;
  port->ErrorHandler = NoErrorHandler;
}

// The record with both rings, or null with the code set.
PortRecord* AllocatePort(uint16_t inSize, uint16_t outSize) {
  void* record = nullptr;
  if (!AllocBlock(record, sizeof(PortRecord))) {
    SetCommResult(kCommNoMemory);
    return nullptr;
  }
  PortRecord* port = static_cast<PortRecord*>(record);
  ClearRecord(port);
  port->InSize = inSize;
  port->OutSize = outSize;
  void* in = nullptr;
  void* out = nullptr;
  bool haveIn = AllocBlock(in, inSize);
  bool haveOut = haveIn && AllocBlock(out, outSize);
  port->InBuf = static_cast<uint8_t*>(in);
  port->OutBuf = static_cast<uint8_t*>(out);
  if (!haveOut) {
    ReleaseBuffersAndRecord(port);
    SetCommResult(kCommNoMemory);
    return nullptr;
  }
  return port;
}

// Registers the port in the lowest free slot and the interrupt entry of the
// same number, which is the entry that serves that slot.
bool RegisterPort(PortRecord* port) {
  if (!TakePortSlot(port, kFirstUartSlot)) return false;
  if (port->Slot > kInterruptEntryCount || !InterruptEntryFree(port->Slot)) {
    ReleasePortSlot(port);
    return false;
  }
  TakeInterruptEntry(port->Slot);
  port->Entry = port->Slot;
  return true;
}

// Undoes an open that failed after the port was activated: the UART gets
// back the registers and vector saved before, and everything taken is
// released.
void GiveBackFailedOpen(PortRecord* port) {
  DeactivatePort(port, true);
  RestoreUartState(port, port->SavedState);
  FreeInterruptEntry(port);
  ReleasePortSlot(port);
  ReleaseBuffersAndRecord(port);
}

// Lets the characters still queued go out before the port closes: the last
// lines a door sends would otherwise be thrown away with the ring. The wait
// is bounded by the time the line needs for them plus a second; it ends
// early when the caller has gone (no DCD, unless the port drains without
// carrier: a line that has no carrier line at all), when no character has left for
// a second (output held by the modem lines or an XOFF), or when interrupts
// are off (the service cannot run, and the BIOS tick stands still).
void DrainTransmitRing(PortRecord* port) {
  const uint16_t kInterruptFlag = 0x0200;
  uint16_t flags = platform::InterruptLock().SavedFlags();
  if ((flags & kInterruptFlag) == 0 || port->Baud == 0) return;
  const uint32_t kBitsPerCharacter = 11;  // start, 8 data, parity, stop at most
  const uint32_t kSecond = 1000;
  uint32_t lineMilliseconds = static_cast<uint32_t>(port->OutCount) * kBitsPerCharacter * 1000 / port->Baud;
  uint32_t limit = platform::TicksFor(lineMilliseconds + kSecond);
  uint32_t stallLimit = platform::TicksFor(kSecond);
  uint32_t start = platform::TickCount();
  uint32_t lastMove = start;
  uint16_t lastCount = port->OutCount;
  // The last characters must also leave the UART itself before its divisor
  // and format are put back.
  bool carrierMatters = (port->Options & kDrainWithoutCarrier) == 0;
  while ((port->OutCount > 0 || (In(port, kLineStatus) & kTransmitterEmpty) == 0) &&
         (!carrierMatters || (port->ModemStatus & kCarrierStatus) != 0)) {
    uint32_t now = platform::TickCount();
    if (port->OutCount != lastCount) {
      lastCount = port->OutCount;
      lastMove = now;
    }
    if (now - start > limit || now - lastMove > stallLimit) break;
    platform::IdleUntilNextEvent();
  }
}

}  // namespace

void OpenPort(PortHandle& handle, uint8_t portNumber, uint16_t inSize, uint16_t outSize) {
  SetCommResult(kCommOk);
  handle = nullptr;
  if (!InRange(inSize, kSmallestBuffer, kLargestBuffer) ||
      !InRange(outSize, kSmallestBuffer, kLargestBuffer)) {
    SetCommResult(kCommBadBufferSize);
    return;
  }
  // Port numbers past the tables are the caller's to avoid; they open nothing.
  if (portNumber >= kUartPortCount) {
    SetCommResult(kCommNoUart);
    return;
  }
  PortRecord* port = AllocatePort(inSize, outSize);
  if (port == nullptr) return;

  ChoosePort23Resources(portNumber);
  port->BaseAddress = UartPorts.base[portNumber];
  port->Vector = UartPorts.vector[portNumber];
  port->PortNumber = portNumber;
  if (!UartPresent(port->BaseAddress) || !InterruptEnableWritable(port->BaseAddress)) {
    ReleaseBuffersAndRecord(port);
    SetCommResult(kCommNoUart);
    return;
  }
  SaveUartState(port, port->SavedState);
  if (!RegisterPort(port)) {
    ReleaseBuffersAndRecord(port);
    SetCommResult(kCommNoFreeSlot);
    return;
  }
  InitialiseRecord(port);
  port->NoScratch = UartType(port->BaseAddress, false) == kUart8250B ? 1 : 0;
  uint32_t baud;
  uint8_t parity, dataBits, stopBits;
  GetLine(port, baud, parity, dataBits, stopBits, true);
  port->LineControl = 0;
  bool dtr, rts;
  GetModemControl(port, dtr, rts);
  port->Irq = UartPorts.irq[portNumber];
  uint8_t irq = port->Irq;
  bool irqWasMasked = platform::IrqMasked(irq);
  DeactivatePort(port, false);
  ActivatePort(port, true);
  if (!InterruptEntryHooked(port)) {
    // The platform had no interrupt stub left: the port could never
    // receive. Without a hook nothing recorded the IRQ's mask bit.
    GiveBackFailedOpen(port);
    platform::MaskIrq(irq, irqWasMasked);
    SetCommResult(kCommNoFreeSlot);
    return;
  }
  handle = port;
}

void OpenPortWith(PortHandle& handle, uint8_t portNumber, uint32_t baud, uint8_t parity, uint8_t dataBits,
                  uint8_t stopBits, uint16_t inSize, uint16_t outSize, uint16_t options) {
  uart::OpenPort(handle, portNumber, inSize, outSize);
  if (handle == nullptr) return;
  PortRecord* port = handle;
  SetLine(port, baud, parity, dataBits, stopBits);
  if (GetCommResult() != kCommOk) {
    GiveBackFailedOpen(port);
    handle = nullptr;
    return;
  }
  port->Options = static_cast<uint16_t>((options & ~kLayerKeptOption) | (port->Options & kLayerKeptOption));
  bool raise = (options & kRaiseLinesOnOpen) != 0;
  uart::SetModemControl(port, raise, raise);
}

void ClosePort(PortHandle& handle) {
  SetCommResult(kCommOk);
  if (handle == nullptr) return;
  // The handle may be the port's slot itself (CloseAllPorts), which
  // releasing the slot empties: keep the record at hand.
  PortRecord* port = handle;
  DrainTransmitRing(port);
  DeactivatePort(port, false);
  UnhookInterruptEntry(port);
  if ((port->Options & kRestoreStateOnClose) != 0) {
    RestoreUartState(port, port->SavedState);
  } else {
    platform::SetVector(port->Vector, port->SavedState.Vector);
    Out(port, kModemControl, static_cast<uint8_t>(In(port, kModemControl) & ~kOut2Bit));
  }
  if ((port->Options & kDropLinesOnClose) != 0) Out(port, kModemControl, 0);
  // Whatever the UART still had pending is read away.
  In(port, kLineStatus);
  In(port, kModemStatus);
  In(port, kReceiveBuffer);
  In(port, kInterruptId);
  FreeInterruptEntry(port);
  ReleasePortSlot(port);
  ReleaseBuffersAndRecord(port);
  handle = nullptr;
}

}  // namespace uart
