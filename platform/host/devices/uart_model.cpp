// The UART model: one read switch, one write switch, and UpdateInterrupt,
// which works out the pending cause by priority and drives the interrupt
// line through the OUT2 gate.
#include "platform/host/devices/uart_model.h"

#include "platform/host/devices/machine_time.h"
#include "platform/uart_registers.h"

namespace platform {
namespace host {
namespace {

// The receive FIFO's trigger levels, by FIFO control bits 7-6.
constexpr uint8_t kReceiveTriggers[4] = {1, 4, 8, 14};

constexpr uint8_t kTimeoutCharacters = 4;

bool FifoWorking(const UartChip& u) { return u.model == UartModel::Uart16550A && u.fifoEnabled; }
bool HasFcr(const UartChip& u) { return u.model == UartModel::Uart16550 || u.model == UartModel::Uart16550A; }
uint8_t Depth(const UartChip& u) { return FifoWorking(u) ? kUartFifoSize : 1; }
bool Loopback(const UartChip& u) { return (u.mcr & uart::kLoopbackBit) != 0; }
bool Unpaced(const UartChip& u) { return !u.paced && !Loopback(u); }

// The lines the far end drives, or in loopback the model's own outputs.
uint8_t ModemInputsNow(const UartChip& u) {
  if (Loopback(u)) {
    uint8_t inputs = 0;
    if (u.mcr & uart::kDtrBit) inputs |= kLineDsr;
    if (u.mcr & uart::kRtsBit) inputs |= kLineCts;
    if (u.mcr & uart::kOut1Bit) inputs |= kLineRi;
    if (u.mcr & uart::kOut2Bit) inputs |= kLineDcd;
    return inputs;
  }
  return u.line ? static_cast<uint8_t>(u.line->ModemInputs() & uart::kModemLineBits) : 0;
}

void RefreshModemInputs(UartChip& u) {
  uint8_t inputs = ModemInputsNow(u);
  uint8_t changed = inputs ^ u.modemInputs;
  if (changed & kLineCts) u.modemChanges |= uart::kCtsChanged;
  if (changed & kLineDsr) u.modemChanges |= uart::kDsrChanged;
  if ((changed & kLineRi) && !(inputs & kLineRi)) u.modemChanges |= uart::kRingEnded;  // trailing edge only
  if (changed & kLineDcd) u.modemChanges |= uart::kDcdChanged;
  u.modemInputs = inputs;
}

void TellLineOutputs(UartChip& u) {
  if (!u.line) return;
  // In loopback the modem outputs are held inactive.
  bool loop = Loopback(u);
  u.line->SetModemOutputs(!loop && (u.mcr & uart::kDtrBit), !loop && (u.mcr & uart::kRtsBit));
}

void TellLineFormat(UartChip& u) {
  if (u.line) u.line->SetLineFormat(UartLineFormat(u));
}

bool ReceivedDataPending(const UartChip& u) {
  return FifoWorking(u) ? u.receive.Count() >= u.receiveTrigger : !u.receive.Empty();
}

bool FifoHoldsError(const UartChip& u) {
  for (uint16_t n = 0; n < u.receive.Count(); ++n)
    if (u.receive.At(n).errors) return true;
  return false;
}

// The highest-priority pending cause, as IIR bits 3-0.
uint8_t PendingCause(const UartChip& u) {
  if ((u.ier & uart::kEnableLineStatus) && (u.lineErrors & uart::kErrorBits)) return uart::kCauseLineStatus;
  if ((u.ier & uart::kEnableReceived) && ReceivedDataPending(u)) return uart::kCauseReceived;
  if ((u.ier & uart::kEnableReceived) && u.timeoutPending) return uart::kCauseTimeout;
  if ((u.ier & uart::kEnableTransmitter) && u.transmitterInterruptPending) return uart::kCauseTransmitter;
  if ((u.ier & uart::kEnableModemStatus) && (u.modemChanges & uart::kChangeBits))
    return uart::kCauseModemStatus;
  return uart::kNothingPending;
}

void UpdateInterrupt(UartChip& u) {
  bool high = PendingCause(u) != uart::kNothingPending && (u.mcr & uart::kOut2Bit);
  if (high == u.irqLine) return;
  u.irqLine = high;
  if (u.setIrq) u.setIrq(u.irqCtx, high);
}

void ClearReceiver(UartChip& u) {
  u.receive.Clear();
  u.timeoutPending = false;
}

bool HoldingEmpty(const UartChip& u) { return u.transmit.Empty() && !u.blockInFlight; }

void ClearTransmitter(UartChip& u) {
  u.transmit.Clear();
  u.blockInFlight = false;
  u.transmitterInterruptPending = true;  // THRE is set again
}

void Receive(UartChip& u, UartFifoEntry entry) {
  u.receiveActivityAt = u.now;
  u.timeoutPending = false;
  u.lineErrors |= entry.errors;
  if (u.receive.Count() >= Depth(u)) {  // the new byte is lost
    u.lineErrors |= uart::kOverrunBit;
    return;
  }
  u.receive.Push(entry);
}

// The holding register (or the FIFO's oldest byte) moves into the shift
// register, which is free.
void StartShift(UartChip& u) {
  u.shiftValue = u.transmit.Pop();
  u.shifting = true;
  u.shiftDoneAt = u.now + UartLineCharacterNanoseconds(u);
  if (u.transmit.Empty()) u.transmitterInterruptPending = true;
}

// When the shift register's byte is out: its character time after it began,
// or, on a line that is not paced, once the line has room for it.
uint64_t ShiftDoneAt(const UartChip& u) {
  if (!u.shifting) return kNever;
  if (Unpaced(u) && u.line && u.line->OutgoingRoom() < kRoomForAnyByte) return kNever;
  return u.shiftDoneAt;
}

void FinishShift(UartChip& u) {
  u.shifting = false;
  if (Loopback(u))
    Receive(u, UartFifoEntry{u.shiftValue, 0});
  else if (u.line)
    u.line->Outgoing(u.shiftValue);
  if (!u.transmit.Empty()) StartShift(u);
}

// When the next byte waiting on the line will have arrived whole.
uint64_t NextArrivalAt(UartChip& u) {
  if (Loopback(u)) return kNever;
  // A line that is not paced holds its bytes while the receiver is full.
  if (Unpaced(u) && u.receive.Count() >= Depth(u)) return kNever;
  return u.receiver.NextArrivalAt(u.line, UartLineCharacterNanoseconds(u));
}

void FinishArrival(UartChip& u, uint64_t at) {
  IncomingByte byte;
  if (!u.receiver.TakeArrival(u.line, at, &byte)) return;
  // An overrun on the line's side belongs to no byte in the FIFO.
  if (byte.errors & kLineOverrun) u.lineErrors |= uart::kOverrunBit;
  if (byte.isBreak)
    Receive(u, UartFifoEntry{0x00, static_cast<uint8_t>(uart::kBreakSeenBit | uart::kFramingBit)});
  else
    Receive(u, UartFifoEntry{byte.value, static_cast<uint8_t>(byte.errors & (kLineParity | kLineFraming))});
}

uint64_t TimeoutAt(const UartChip& u) {
  if (!FifoWorking(u) || u.receive.Empty() || u.timeoutPending) return kNever;
  return u.receiveActivityAt + kTimeoutCharacters * UartLineCharacterNanoseconds(u);
}

uint8_t ReadReceiver(UartChip& u) {
  if (!u.receive.Empty()) u.lastReceived = u.receive.Pop().value;
  u.receiveActivityAt = u.now;
  u.timeoutPending = false;
  return u.lastReceived;
}

// The block's bytes are on the line already: done, the register is empty.
void FinishBlock(UartChip& u) {
  u.blockInFlight = false;
  if (u.transmit.Empty()) u.transmitterInterruptPending = true;
}

uint64_t BlockDoneAt(const UartChip& u) { return u.blockInFlight ? u.blockDoneAt : kNever; }

void WriteTransmitter(UartChip& u, uint8_t value) {
  if (u.blockInFlight) FinishBlock(u);  // a byte written over a block follows it
  u.transmitterInterruptPending = false;
  if (u.transmit.Count() >= Depth(u)) {
    ++u.bytesOverwritten;
    if (Depth(u) > 1) return;  // a full FIFO drops the byte
    u.transmit.Clear();        // the holding register is overwritten
  }
  u.transmit.Push(value);
  if (!u.shifting) StartShift(u);
}

void WriteInterruptEnable(UartChip& u, uint8_t value) {
  uint8_t previous = u.ier;
  u.ier = value & (uart::kAllInterrupts);
  bool holdingEmpty = HoldingEmpty(u);
  if ((u.ier & uart::kEnableTransmitter) && !(previous & uart::kEnableTransmitter) && holdingEmpty)
    u.transmitterInterruptPending = true;
  if (!(u.ier & uart::kEnableTransmitter)) u.transmitterInterruptPending = false;
}

void WriteFifoControl(UartChip& u, uint8_t value) {
  if (!HasFcr(u)) return;
  bool enable = (value & uart::kFifoEnable) != 0;
  if (enable != u.fifoEnabled) {
    ClearReceiver(u);
    ClearTransmitter(u);
  }
  u.fifoEnabled = enable;
  if (!enable) return;
  if (value & uart::kFifoResetReceive) ClearReceiver(u);
  if (value & uart::kFifoResetTransmit) ClearTransmitter(u);
  u.receiveTrigger = kReceiveTriggers[(value & uart::kFifoTriggerBits) >> 6];
}

uint8_t LineStatus(const UartChip& u) {
  uint8_t status = u.lineErrors;
  if (!u.receive.Empty()) status |= uart::kDataReady;
  if (HoldingEmpty(u)) status |= uart::kHoldingEmpty;
  if (HoldingEmpty(u) && !u.shifting) status |= uart::kTransmitterEmpty;
  if (FifoWorking(u) && FifoHoldsError(u)) status |= uart::kFifoErrorBit;
  return status;
}

uint8_t IdentifyFifoBits(const UartChip& u) {
  if (!u.fifoEnabled) return 0;
  if (u.model == UartModel::Uart16550A) return uart::kFifoWorking;
  return u.model == UartModel::Uart16550 ? uart::kFifoBroken : 0;
}

}  // namespace

void ResetUart(UartChip& uart, UartModel model) {
  LineBackEnd* line = uart.line;
  void (*setIrq)(void*, bool) = uart.setIrq;
  void* irqCtx = uart.irqCtx;
  bool paced = uart.paced;
  uart = UartChip();
  uart.model = model;
  uart.line = line;
  uart.paced = paced;
  uart.setIrq = setIrq;
  uart.irqCtx = irqCtx;
  RefreshModemInputs(uart);
  uart.modemChanges = 0;
}

uint64_t UartCharacterNanoseconds(const UartChip& u) {
  uint8_t dataBits = static_cast<uint8_t>(5 + (u.lcr & uart::kWordLengthBits));
  uint8_t stopHalves = (u.lcr & uart::kTwoStopBits) ? (dataBits == 5 ? 3 : 4) : 2;
  return CharacterNanoseconds(CharacterFrame{dataBits, (u.lcr & uart::kParityEnable) != 0, stopHalves},
                              u.divisor);
}

uint64_t UartLineCharacterNanoseconds(const UartChip& u) {
  return Unpaced(u) ? 0 : UartCharacterNanoseconds(u);
}

LineFormat UartLineFormat(const UartChip& u) {
  static const char kParity[4] = {'O', 'E', 'M', 'S'};  // by LCR bits 4 (even) and 5 (stick)
  LineFormat format{};
  format.divisor = u.divisor;
  format.baud = u.divisor == 0 ? 0 : uart::kDivisorClock / u.divisor;
  format.dataBits = static_cast<uint8_t>(5 + (u.lcr & uart::kWordLengthBits));
  uint8_t parityKind =
      static_cast<uint8_t>(((u.lcr & uart::kEvenParity) ? 1 : 0) | ((u.lcr & uart::kStickParity) ? 2 : 0));
  format.parity = (u.lcr & uart::kParityEnable) ? kParity[parityKind] : 'N';
  format.stopBits = (u.lcr & uart::kTwoStopBits) ? 2 : 1;
  format.breakOn = (u.lcr & uart::kBreakBit) != 0;
  return format;
}

// When the transmitter next changes what a program can see: the holding
// register or FIFO running empty, or the last character gone. Characters
// that only move from a FIFO still holding more into the shift register
// change nothing visible, so a wait need not wake for each of them.
uint64_t VisibleTransmitterEventAt(const UartChip& u) {
  uint64_t done = ShiftDoneAt(u);
  if (done == kNever || Loopback(u) || u.transmit.Count() <= 1) return done;
  return done + (u.transmit.Count() - 1) * UartLineCharacterNanoseconds(u);
}

uint64_t UartNextEventAt(UartChip& u) {
  uint64_t next = VisibleTransmitterEventAt(u);
  uint64_t block = BlockDoneAt(u);
  if (block < next) next = block;
  uint64_t arrival = NextArrivalAt(u);
  if (arrival < next) next = arrival;
  uint64_t timeout = TimeoutAt(u);
  if (timeout < next) next = timeout;
  return next;
}

void UartAdvanceTo(UartChip& u, uint64_t when) {
  // Step by step, each character on its own. A step's times are worked out
  // once, and again only after what can move them: asking the line for its
  // next byte goes through every layer of the back end.
  for (;;) {
    uint64_t shiftDone = ShiftDoneAt(u);
    uint64_t arrival = NextArrivalAt(u);
    uint64_t next = shiftDone < arrival ? shiftDone : arrival;
    uint64_t timeout = TimeoutAt(u);
    if (timeout < next) next = timeout;
    uint64_t block = BlockDoneAt(u);
    if (block < next) next = block;
    if (next > when) break;
    if (next > u.now) u.now = next;
    if (block <= next) FinishBlock(u);
    if (shiftDone <= next) {
      FinishShift(u);
      arrival = NextArrivalAt(u);  // in loopback the byte sent is received
    }
    if (arrival <= next) FinishArrival(u, next);
    if (TimeoutAt(u) <= next) u.timeoutPending = true;
    UpdateInterrupt(u);
  }
  if (when > u.now) u.now = when;
  RefreshModemInputs(u);
  UpdateInterrupt(u);
}

uint8_t UartRead(UartChip& u, uint8_t offset, uint64_t now) {
  UartAdvanceTo(u, now);
  bool latch = (u.lcr & uart::kDivisorLatch) != 0;
  uint8_t value = 0xFF;
  switch (offset & 7) {
    case uart::kReceiveBuffer:
      value = latch ? static_cast<uint8_t>(u.divisor) : ReadReceiver(u);
      break;
    case uart::kInterruptEnable:
      value = latch ? static_cast<uint8_t>(u.divisor >> 8) : u.ier;
      break;
    case uart::kInterruptId: {
      uint8_t cause = PendingCause(u);
      if (cause == uart::kCauseTransmitter)
        u.transmitterInterruptPending = false;  // reading it reported clears it
      value = static_cast<uint8_t>(cause | IdentifyFifoBits(u));
      break;
    }
    case uart::kLineControl:
      value = u.lcr;
      break;
    case uart::kModemControl:
      value = u.mcr;
      break;
    case uart::kLineStatus:
      value = LineStatus(u);
      u.lineErrors = 0;
      break;
    case uart::kModemStatus:
      value = static_cast<uint8_t>(u.modemInputs | u.modemChanges);
      u.modemChanges = 0;
      break;
    case uart::kScratch:
      value = u.model == UartModel::Uart8250B ? 0xFF : u.scratch;
      break;
  }
  UpdateInterrupt(u);
  return value;
}

void UartWrite(UartChip& u, uint8_t offset, uint8_t value, uint64_t now) {
  UartAdvanceTo(u, now);
  bool latch = (u.lcr & uart::kDivisorLatch) != 0;
  switch (offset & 7) {
    case uart::kReceiveBuffer:
      if (latch) {
        u.divisor = static_cast<uint16_t>((u.divisor & 0xFF00) | value);
        TellLineFormat(u);
      } else {
        WriteTransmitter(u, value);
      }
      break;
    case uart::kInterruptEnable:
      if (latch) {
        u.divisor = static_cast<uint16_t>((u.divisor & 0x00FF) | (value << 8));
        TellLineFormat(u);
      } else {
        WriteInterruptEnable(u, value);
      }
      break;
    case uart::kInterruptId:
      WriteFifoControl(u, value);
      break;
    case uart::kLineControl: {
      bool breakChanged = ((u.lcr ^ value) & uart::kBreakBit) != 0;
      u.lcr = value;
      TellLineFormat(u);
      if (breakChanged && u.line && !Loopback(u)) u.line->SetBreak((value & uart::kBreakBit) != 0);
      break;
    }
    case uart::kModemControl:
      u.mcr = value & uart::kModemControlBits;
      TellLineOutputs(u);
      RefreshModemInputs(u);
      break;
    case uart::kLineStatus:
    case uart::kModemStatus:
      break;  // factory test registers: writes have no effect here
    case uart::kScratch:
      u.scratch = value;
      break;
  }
  UpdateInterrupt(u);
}

uint16_t UartTakeBlock(UartChip& u, const uint8_t* bytes, uint16_t count, uint64_t now) {
  UartAdvanceTo(u, now);
  if (!Unpaced(u) || !u.line || !HoldingEmpty(u) || u.shifting ||
      (u.lcr & (uart::kBreakBit | uart::kDivisorLatch)))
    return 0;
  size_t taken = u.line->OutgoingBlock(bytes, count);
  if (taken == 0) return 0;
  u.transmitterInterruptPending = false;
  u.blockInFlight = true;
  u.blockDoneAt = u.now + kBlockNanoseconds;
  UpdateInterrupt(u);
  return static_cast<uint16_t>(taken);
}

bool UartWaitCame(UartChip& u) {
  if (!u.blockInFlight) return false;
  u.blockDoneAt = u.now;
  return true;
}

void UartAttachLine(UartChip& uart, LineBackEnd* line) {
  uart.line = line;
  uart.paced = line == nullptr || line->KeepsRate();
  TellLineOutputs(uart);
  TellLineFormat(uart);
  // The lines a new back end brings are where the port starts, not a change.
  RefreshModemInputs(uart);
  uart.modemChanges = 0;
  UpdateInterrupt(uart);
}

}  // namespace host
}  // namespace platform
