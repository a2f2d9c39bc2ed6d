// The UART interrupt service: eight entries, entry k serving the port in
// slot k, and the common service that handles every pending cause of one
// port in one pass and drains the FIFO. The platform's stub around an entry
// saves the registers, loads the program's data segment and sends the
// end-of-interrupt to the controllers the IRQ needs, so the service itself
// writes no end-of-interrupt.
#include "kit/comm/port_slots.h"
#include "kit/comm/uart_internal.h"
#include "platform/hardware_irq.h"

namespace uart {
namespace {

struct InterruptEntry {
  bool inUse;
  platform::IrqHook hook;
};
InterruptEntry Entries[kInterruptEntryCount];
static_assert(kInterruptEntryCount <= platform::kIrqStubCount, "each entry can have a platform stub");

template <uint8_t Slot>
void ServeSlot(void*) {
  PortRecord* port = PortInSlot(Slot);
  if (port != nullptr) ServePort(port);
}
const platform::IrqHandler kEntryHandlers[kInterruptEntryCount] = {
    ServeSlot<1>, ServeSlot<2>, ServeSlot<3>, ServeSlot<4>,
    ServeSlot<5>, ServeSlot<6>, ServeSlot<7>, ServeSlot<8>,
};

InterruptEntry* EntryOf(const PortRecord* port) {
  if (port->Entry < 1 || port->Entry > kInterruptEntryCount) return nullptr;
  return &Entries[port->Entry - 1];
}

void Advance(uint8_t* volatile& pointer, uint8_t* start, uint8_t* end) {
  uint8_t* next = pointer + 1;
  pointer = next == end ? start : next;
}

// Interrupt identification bits 2-1: the cause being reported.
enum : uint8_t {
  kModemStatusCause = 0,
  kTransmitterCause = 1,
  kReceivedDataCause = 2,
  kLineStatusCause = 3,
};

void ReceiveStep(PortRecord* port, uint8_t passId) {
  uint8_t lineStatus;
  do {
    uint8_t ch = In(port, kReceiveBuffer);
    bool store = true;
    if ((port->SwFlow & kObeyRemoteFlow) != 0) {
      // The remote's flow characters steer this side's output and are not
      // data.
      if (ch == port->XoffChar) {
        port->XoffReceived = 1;
        store = false;
      } else if (ch == port->XonChar) {
        port->XoffReceived = 0;
        if (port->OutCount > 0) TransmitStep(port);
        store = false;
      }
    }
    if (store) {
      if ((port->SwFlow & kHoldRemoteFlow) != 0 &&
          static_cast<int16_t>(port->InCount) >= static_cast<int16_t>(port->SwStopAt) &&
          port->XoffSent == 0) {
        port->XoffSent = 1;
        SendFlowChar(port);
      }
      if ((port->HwInMask & (kDtrBit | kRtsBit)) != 0 && port->InCount >= port->HwStopAt &&
          port->HwInHeld == 0) {
        port->ModemControl = static_cast<uint8_t>(port->ModemControl ^ port->HwInMask);
        port->HwInHeld = 1;
        Out(port, kModemControl, port->ModemControl);
      }
      if (port->InCount < port->InSize) {
        *port->InHead = ch;
        port->InCount = static_cast<uint16_t>(port->InCount + 1);
        Advance(port->InHead, port->InBuf, port->InEnd);
      } else {
        // Lost, and counted; the FIFO keeps the rest for the next pass.
        port->Overflows = static_cast<uint16_t>(port->Overflows + 1);
        return;
      }
    }
    if ((passId & kFifoBits) == 0) return;
    lineStatus = In(port, kLineStatus);
    port->LineStatus = static_cast<uint8_t>(port->LineStatus | lineStatus);
  } while ((lineStatus & kDataReady) != 0);
}

}  // namespace

void PrepareInterruptEntries() {
  for (InterruptEntry& entry : Entries) entry = InterruptEntry{};
}

bool InterruptEntryFree(uint8_t entry) {
  return entry >= 1 && entry <= kInterruptEntryCount && !Entries[entry - 1].inUse;
}

void TakeInterruptEntry(uint8_t entry) { Entries[entry - 1].inUse = true; }

bool HookInterruptEntry(PortRecord* port) {
  InterruptEntry* entry = EntryOf(port);
  if (entry == nullptr) return false;
  // Hooking again (a second activation) first gives back the stub of the
  // first, so the vector it replaced is the one put back in the end.
  if (entry->hook.hooked) platform::UnhookIrq(&entry->hook);
  return platform::HookIrq(port->Irq, port->Vector, kEntryHandlers[port->Entry - 1], nullptr, &entry->hook);
}

bool InterruptEntryHooked(const PortRecord* port) {
  const InterruptEntry* entry = EntryOf(port);
  return entry != nullptr && entry->hook.hooked;
}

void UnhookInterruptEntry(PortRecord* port) {
  InterruptEntry* entry = EntryOf(port);
  if (entry != nullptr && entry->hook.hooked) platform::UnhookIrq(&entry->hook);
}

void FreeInterruptEntry(PortRecord* port) {
  InterruptEntry* entry = EntryOf(port);
  if (entry == nullptr) return;
  if (entry->hook.hooked) platform::UnhookIrq(&entry->hook);
  *entry = InterruptEntry{};
}

namespace {

// The transmitter-empty interrupt on: the next time the holding register
// empties, the service carries on with the output.
void ArmTransmitInterrupt(PortRecord* port) {
  Out(port, kInterruptEnable, kAllInterrupts);
  port->TxInterruptOn = 1;
  port->TransmitterIdle = 0;
}

// The flow character XoffSent asks for: XOFF while this side holds the
// remote, else XON.
uint8_t WantedFlowChar(const PortRecord* port) {
  return port->XoffSent == 1 ? port->XoffChar : port->XonChar;
}

}  // namespace

bool SendNow(PortRecord* port, uint8_t ch) {
  // Bounded: a transmitter that never empties costs one bound, and the
  // character in the register is never written over.
  if (!WaitForLineStatus(port, kHoldingEmpty)) return false;
  if (port->TxInterruptOn == 1) port->TransmitterIdle = 0;
  Out(port, kTransmitHolding, ch);
  return true;
}

void SendFlowChar(PortRecord* port) {
  if (port->FlowCharPending == 1) {
    port->FlowCharPending = 0;
    return;
  }
  uint8_t ch = WantedFlowChar(port);
  // During a break the character would vanish in it: it waits for the end.
  if (port->BreakOn == 0 && SendNow(port, ch)) return;
  port->FlowCharPending = 1;
  if (port->BreakOn == 0) ArmTransmitInterrupt(port);
}

void ResumeAfterBreak(PortRecord* port) {
  if (port->FlowCharPending == 1) {
    // Sent by the transmitter-empty interrupt, the queued output after it.
    ArmTransmitInterrupt(port);
    if ((TakeLineStatus(port) & kHoldingEmpty) == 0) return;
    port->FlowCharPending = 0;
    Out(port, kTransmitHolding, WantedFlowChar(port));
    return;
  }
  StartTransmit(port);
}

void TransmitStep(PortRecord* port) {
  if (port->BreakOn == 1) return;  // SendBreak restarts the output
  if (((port->ModemStatus ^ port->HwOutMatch) & port->HwOutMask) != 0) {
    port->TxHold = kHeldByModemLines;
    return;
  }
  if ((port->SwFlow & kObeyRemoteFlow) != 0) {
    port->TxHold = kHeldByXoff;
    if (port->XoffReceived == 1) return;
  }
  port->TxHold = kNotHeld;
  ArmTransmitInterrupt(port);
  // The step may run while the register still holds a character (from a
  // modem-status interrupt, a received XON, a flow character just sent):
  // then this one waits for the interrupt.
  if ((TakeLineStatus(port) & kHoldingEmpty) == 0) return;
  // The queued run up to the ring's end is offered: where the machine's
  // line takes a block at once it goes as one, else its first byte; the
  // rest follows at the next interrupt.
  uint8_t* tail = port->OutTail;
  uint16_t run = static_cast<uint16_t>(port->OutEnd - tail);
  if (run > port->OutCount) run = port->OutCount;
  uint16_t sent = platform::WriteTransmitter(port->BaseAddress + kTransmitHolding, tail, run);
  port->OutCount = static_cast<uint16_t>(port->OutCount - sent);
  tail += sent;
  port->OutTail = tail == port->OutEnd ? port->OutBuf : tail;
}

void ServePort(PortRecord* port) {
  uint8_t id = In(port, kInterruptId);
  while ((id & kNothingPending) == 0) {
    switch ((id >> 1) & 3) {
      case kLineStatusCause:
        TakeLineStatus(port);
        break;
      case kReceivedDataCause:  // also the FIFO's character timeout
        ReceiveStep(port, id);
        break;
      case kTransmitterCause:
        port->TransmitterIdle = 1;
        TakeLineStatus(port);
        if (port->BreakOn == 1) {
          // SendBreak restarts the output when the break ends.
          Out(port, kInterruptEnable, kReceiveInterrupts);
          port->TxInterruptOn = 0;
        } else if (port->FlowCharPending == 1) {
          // The flow character goes before the queued output.
          port->FlowCharPending = 0;
          Out(port, kTransmitHolding, WantedFlowChar(port));
          port->TransmitterIdle = 0;
        } else if (port->OutCount > 0 && port->TxHold == kNotHeld) {
          TransmitStep(port);
        } else {
          Out(port, kInterruptEnable, kReceiveInterrupts);
          port->TxInterruptOn = 0;
        }
        break;
      case kModemStatusCause: {
        uint8_t status = In(port, kModemStatus);
        port->ModemStatus = static_cast<uint8_t>(status | (port->ModemStatus & kChangeBitsKept));
        if (port->OutCount > 0) TransmitStep(port);
        break;
      }
    }
    id = In(port, kInterruptId);
  }
  if (port->NoScratch == 0) {
    // Turning the UART's interrupts off and on again makes it raise its line
    // afresh for anything that arrived since, which an edge-triggered
    // controller would otherwise miss.
    uint8_t enable = In(port, kInterruptEnable);
    Out(port, kInterruptEnable, 0);
    Out(port, kInterruptEnable, enable);
  }
}

}  // namespace uart
