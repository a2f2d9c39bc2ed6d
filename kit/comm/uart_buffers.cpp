// The program's side of a UART port's two rings. The interrupt service only
// raises InCount and writes InHead; GetChar only lowers InCount and writes
// InTail; every step that touches what the service also touches runs under
// an interrupt lock.
#include "kit/comm/uart_internal.h"
#include "platform/interrupt_lock.h"

namespace uart {
namespace {

void AdvanceIn(PortRecord* port) {
  uint8_t* next = port->InTail + 1;
  port->InTail = next == port->InEnd ? port->InBuf : next;
}

// The receive error GetChar reports, taken from the accumulated line status
// (and then cleared there), or from the overflow count.
struct ReceiveError {
  uint8_t lineStatusBit;
  uint16_t code;
};
const ReceiveError kReceiveErrors[] = {
    {kOverrunBit, kCommOverrun},
    {kParityBit, kCommParityError},
    {kFramingBit, kCommFramingError},
};

uint16_t TakeReceiveError(PortRecord* port) {
  uint16_t code = 0;
  platform::InterruptLock lock;
  for (const ReceiveError& error : kReceiveErrors) {
    if ((port->LineStatus & error.lineStatusBit) != 0) {
      code = error.code;
      break;
    }
  }
  if (code != 0) {
    port->LineStatus = static_cast<uint8_t>(port->LineStatus & ~(kOverrunBit | kParityBit | kFramingBit));
  } else if (port->Overflows > 0) {
    code = kCommReceiveOverflow;
    port->Overflows = 0;
  }
  return code;
}

void ReportNoCharacter(PortRecord* port, uint8_t& ch) {
  ch = 0xFF;
  ActiveDriver.ReportError(kCommNoCharacterReported, port);
  SetCommResult(kCommNoCharacter);
}

}  // namespace

void GetChar(PortRecord* port, uint8_t& ch) {
  SetCommResult(kCommOk);
  if (port->InCount == 0) {
    ReportNoCharacter(port, ch);
    return;
  }
  ch = *port->InTail;
  AdvanceIn(port);
  {
    platform::InterruptLock lock;
    port->InCount = static_cast<uint16_t>(port->InCount - 1);
  }

  uint16_t error = TakeReceiveError(port);
  if (error != 0) ActiveDriver.ReportError(static_cast<uint16_t>(error + kCommReportedOffset), port);

  platform::InterruptLock lock;
  if (port->HwInMask != 0 && port->HwInHeld == 1 && port->InCount < port->HwResumeAt) {
    // The remote may send again.
    port->ModemControl = static_cast<uint8_t>(port->ModemControl ^ port->HwInMask);
    Out(port, kModemControl, port->ModemControl);
    port->HwInHeld = 0;
  }
  if (port->SwFlow != 0 && port->XoffSent == 1 && port->InCount < port->SwResumeAt) {
    port->XoffSent = 0;
    SendFlowChar(port);
  }
}

void PeekChar(PortRecord* port, uint8_t& ch, uint16_t position) {
  SetCommResult(kCommOk);
  // Position 0 names no character, as a position past the count does.
  if (position == 0 || port->InCount < position) {
    ReportNoCharacter(port, ch);
    return;
  }
  if (position > port->InSize) {
    ActiveDriver.ReportError(kCommBadArgument, port);
    return;
  }
  // Counted from the oldest waiting character (1), wrapped into the ring.
  uint32_t index = static_cast<uint32_t>(port->InTail - port->InBuf) + position - 1;
  if (index >= port->InSize) index -= port->InSize;
  ch = port->InBuf[index];
}

void PutChar(PortRecord* port, uint8_t ch) {
  SetCommResult(kCommOk);
  if (uart::PutBlock(port, &ch, 1) == 0) ActiveDriver.ReportError(kCommTransmitFull, port);
}

uint16_t PutBlock(PortRecord* port, const uint8_t* bytes, uint16_t count) {
  // Only this side writes the free part of the ring and the head, so the
  // bytes are copied with interrupts on (a long copy would hold up the
  // receiver); the count and the start of the transmitter change together.
  uint16_t room = static_cast<uint16_t>(port->OutSize - port->OutCount);
  if (count > room) count = room;
  // Up to the ring's end, then on from its start.
  uint8_t* head = port->OutHead;
  uint16_t first = static_cast<uint16_t>(port->OutEnd - head);
  if (first > count) first = count;
  __builtin_memmove(head, bytes, first);
  head += first;
  if (head == port->OutEnd) head = port->OutBuf;
  __builtin_memmove(head, bytes + first, static_cast<uint16_t>(count - first));
  head += count - first;
  platform::InterruptLock lock;
  port->OutHead = head;
  port->OutCount = static_cast<uint16_t>(port->OutCount + count);
  StartTransmit(port);
  return count;
}

void StartTransmit(PortRecord* port) {
  platform::InterruptLock lock;
  if (port->TransmitterIdle == 1 && port->OutCount > 0) TransmitStep(port);
}

bool CharReady(PortRecord* port) { return port->InCount > 0; }

bool TransmitReady(PortRecord* port) { return port->OutCount < port->OutSize; }

void BufferStatus(PortRecord* port, uint16_t& inFree, uint16_t& outFree, uint16_t& inUsed,
                  uint16_t& outUsed) {
  uint16_t inCount, outCount;
  {
    platform::InterruptLock lock;
    inCount = port->InCount;
    outCount = port->OutCount;
  }
  inFree = static_cast<uint16_t>(port->InSize - inCount);
  outFree = static_cast<uint16_t>(port->OutSize - outCount);
  inUsed = inCount;
  outUsed = outCount;
}

void FlushBuffers(PortRecord* port, bool input, bool output) {
  // One lock for all of it: the service sees the rings and the flow state
  // either as they were or as they are afterwards.
  platform::InterruptLock lock;
  if (input) {
    port->InTail = port->InHead;
    port->InCount = 0;
    ReleaseHeldLines(port);
    if (port->SwFlow != 0 && port->XoffSent == 1) {
      port->XoffSent = 0;
      uart::PutChar(port, port->XonChar);
    }
  }
  if (output) {
    port->OutTail = port->OutHead;
    port->OutCount = 0;
  }
}

}  // namespace uart
