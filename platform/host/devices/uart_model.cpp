// The UART model: one read switch, one write switch, and UpdateInterrupt,
// which works out the pending cause by priority and drives the interrupt
// line through the OUT2 gate.
#include "platform/host/devices/uart_model.h"

#include "platform/host/devices/machine_time.h"

namespace platform {
namespace host {
namespace {

// Register offsets.
constexpr uint8_t kData = 0;          // RBR / THR, divisor low with DLAB
constexpr uint8_t kInterrupts = 1;    // IER, divisor high with DLAB
constexpr uint8_t kIdentify = 2;      // IIR on read, FCR on write
constexpr uint8_t kLineControl = 3;   // LCR
constexpr uint8_t kModemControl = 4;  // MCR
constexpr uint8_t kLineStatus = 5;    // LSR
constexpr uint8_t kModemStatus = 6;   // MSR
constexpr uint8_t kScratch = 7;       // SCR

// IER bits.
constexpr uint8_t kIerReceived = 0x01;
constexpr uint8_t kIerTransmitter = 0x02;
constexpr uint8_t kIerLineStatus = 0x04;
constexpr uint8_t kIerModemStatus = 0x08;

// IIR causes.
constexpr uint8_t kIirNone = 0x01;
constexpr uint8_t kIirModemStatus = 0x00;
constexpr uint8_t kIirTransmitter = 0x02;
constexpr uint8_t kIirReceived = 0x04;
constexpr uint8_t kIirLineStatus = 0x06;
constexpr uint8_t kIirTimeout = 0x0C;

// LSR bits.
constexpr uint8_t kLsrDataReady = 0x01;
constexpr uint8_t kLsrOverrun = 0x02;
constexpr uint8_t kLsrFraming = 0x08;
constexpr uint8_t kLsrBreak = 0x10;
constexpr uint8_t kLsrErrors = 0x1E;
constexpr uint8_t kLsrHoldingEmpty = 0x20;
constexpr uint8_t kLsrTransmitterEmpty = 0x40;
constexpr uint8_t kLsrFifoError = 0x80;

// LCR and MCR bits.
constexpr uint8_t kLcrBreak = 0x40;
constexpr uint8_t kLcrDivisorLatch = 0x80;
constexpr uint8_t kMcrDtr = 0x01;
constexpr uint8_t kMcrRts = 0x02;
constexpr uint8_t kMcrOut1 = 0x04;
constexpr uint8_t kMcrOut2 = 0x08;
constexpr uint8_t kMcrLoopback = 0x10;

// FCR bits.
constexpr uint8_t kFcrEnable = 0x01;
constexpr uint8_t kFcrResetReceive = 0x02;
constexpr uint8_t kFcrResetTransmit = 0x04;
constexpr uint8_t kReceiveTriggers[4] = {1, 4, 8, 14};

constexpr uint8_t kTimeoutCharacters = 4;
// A line that is not paced takes the shift register's byte only with room
// for two (a telnet line sends a 0xFF as two bytes).
constexpr size_t kRoomForAByte = 2;

bool FifoWorking(const UartChip& u) { return u.model == UartModel::Uart16550A && u.fifoEnabled; }
bool HasFcr(const UartChip& u) { return u.model == UartModel::Uart16550 || u.model == UartModel::Uart16550A; }
uint8_t Depth(const UartChip& u) { return FifoWorking(u) ? kUartFifoSize : 1; }
bool Loopback(const UartChip& u) { return (u.mcr & kMcrLoopback) != 0; }
bool Unpaced(const UartChip& u) { return !u.paced && !Loopback(u); }

// The lines the far end drives, or in loopback the model's own outputs.
uint8_t ModemInputsNow(const UartChip& u) {
  if (Loopback(u)) {
    uint8_t inputs = 0;
    if (u.mcr & kMcrDtr) inputs |= kLineDsr;
    if (u.mcr & kMcrRts) inputs |= kLineCts;
    if (u.mcr & kMcrOut1) inputs |= kLineRi;
    if (u.mcr & kMcrOut2) inputs |= kLineDcd;
    return inputs;
  }
  return u.line ? static_cast<uint8_t>(u.line->ModemInputs() & 0xF0) : 0;
}

void RefreshModemInputs(UartChip& u) {
  uint8_t inputs = ModemInputsNow(u);
  uint8_t changed = inputs ^ u.modemInputs;
  if (changed & kLineCts) u.modemChanges |= 0x01;
  if (changed & kLineDsr) u.modemChanges |= 0x02;
  if ((changed & kLineRi) && !(inputs & kLineRi)) u.modemChanges |= 0x04;  // trailing edge only
  if (changed & kLineDcd) u.modemChanges |= 0x08;
  u.modemInputs = inputs;
}

void TellLineOutputs(UartChip& u) {
  if (!u.line) return;
  // In loopback the modem outputs are held inactive.
  bool loop = Loopback(u);
  u.line->SetModemOutputs(!loop && (u.mcr & kMcrDtr), !loop && (u.mcr & kMcrRts));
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
  if ((u.ier & kIerLineStatus) && (u.lineErrors & kLsrErrors)) return kIirLineStatus;
  if ((u.ier & kIerReceived) && ReceivedDataPending(u)) return kIirReceived;
  if ((u.ier & kIerReceived) && u.timeoutPending) return kIirTimeout;
  if ((u.ier & kIerTransmitter) && u.transmitterInterruptPending) return kIirTransmitter;
  if ((u.ier & kIerModemStatus) && (u.modemChanges & 0x0F)) return kIirModemStatus;
  return kIirNone;
}

void UpdateInterrupt(UartChip& u) {
  bool high = PendingCause(u) != kIirNone && (u.mcr & kMcrOut2);
  if (high == u.irqLine) return;
  u.irqLine = high;
  if (u.setIrq) u.setIrq(u.irqCtx, high);
}

void ClearReceiver(UartChip& u) {
  u.receive.Clear();
  u.timeoutPending = false;
}

void ClearTransmitter(UartChip& u) {
  u.transmit.Clear();
  u.transmitterInterruptPending = true;  // THRE is set again
}

void Receive(UartChip& u, UartFifoEntry entry) {
  u.receiveActivityAt = u.now;
  u.timeoutPending = false;
  u.lineErrors |= entry.errors;
  if (u.receive.Count() >= Depth(u)) {  // the new byte is lost
    u.lineErrors |= kLsrOverrun;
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
  if (Unpaced(u) && u.line && u.line->OutgoingRoom() < kRoomForAByte) return kNever;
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
  if (byte.errors & kLineOverrun) u.lineErrors |= kLsrOverrun;
  if (byte.isBreak)
    Receive(u, UartFifoEntry{0x00, static_cast<uint8_t>(kLsrBreak | kLsrFraming)});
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

void WriteTransmitter(UartChip& u, uint8_t value) {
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
  u.ier = value & 0x0F;
  bool holdingEmpty = u.transmit.Empty();
  if ((u.ier & kIerTransmitter) && !(previous & kIerTransmitter) && holdingEmpty)
    u.transmitterInterruptPending = true;
  if (!(u.ier & kIerTransmitter)) u.transmitterInterruptPending = false;
}

void WriteFifoControl(UartChip& u, uint8_t value) {
  if (!HasFcr(u)) return;
  bool enable = (value & kFcrEnable) != 0;
  if (enable != u.fifoEnabled) {
    ClearReceiver(u);
    ClearTransmitter(u);
  }
  u.fifoEnabled = enable;
  if (!enable) return;
  if (value & kFcrResetReceive) ClearReceiver(u);
  if (value & kFcrResetTransmit) ClearTransmitter(u);
  u.receiveTrigger = kReceiveTriggers[value >> 6];
}

uint8_t LineStatus(const UartChip& u) {
  uint8_t status = u.lineErrors;
  if (!u.receive.Empty()) status |= kLsrDataReady;
  if (u.transmit.Empty()) status |= kLsrHoldingEmpty;
  if (u.transmit.Empty() && !u.shifting) status |= kLsrTransmitterEmpty;
  if (FifoWorking(u) && FifoHoldsError(u)) status |= kLsrFifoError;
  return status;
}

uint8_t IdentifyFifoBits(const UartChip& u) {
  if (!u.fifoEnabled) return 0;
  return u.model == UartModel::Uart16550A ? 0xC0 : u.model == UartModel::Uart16550 ? 0x80 : 0;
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
  uint8_t dataBits = static_cast<uint8_t>(5 + (u.lcr & 0x03));
  uint8_t stopHalves = (u.lcr & 0x04) ? (dataBits == 5 ? 3 : 4) : 2;
  return CharacterNanoseconds(CharacterFrame{dataBits, (u.lcr & 0x08) != 0, stopHalves}, u.divisor);
}

uint64_t UartLineCharacterNanoseconds(const UartChip& u) { return Unpaced(u) ? 0 : UartCharacterNanoseconds(u); }

LineFormat UartLineFormat(const UartChip& u) {
  static const char kParity[4] = {'O', 'E', 'M', 'S'};  // by LCR bits 4 (even) and 5 (stick)
  LineFormat format{};
  format.divisor = u.divisor;
  format.baud = u.divisor == 0 ? 0 : 115200u / u.divisor;
  format.dataBits = static_cast<uint8_t>(5 + (u.lcr & 0x03));
  format.parity = (u.lcr & 0x08) ? kParity[((u.lcr >> 4) & 1) | ((u.lcr >> 4) & 2)] : 'N';
  format.stopBits = (u.lcr & 0x04) ? 2 : 1;
  format.breakOn = (u.lcr & kLcrBreak) != 0;
  return format;
}

// The next moment the model has to be worked through, each character on its own.
uint64_t NextStepAt(UartChip& u) {
  uint64_t next = ShiftDoneAt(u);
  uint64_t arrival = NextArrivalAt(u);
  if (arrival < next) next = arrival;
  uint64_t timeout = TimeoutAt(u);
  if (timeout < next) next = timeout;
  return next;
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
  uint64_t arrival = NextArrivalAt(u);
  if (arrival < next) next = arrival;
  uint64_t timeout = TimeoutAt(u);
  if (timeout < next) next = timeout;
  return next;
}

void UartAdvanceTo(UartChip& u, uint64_t when) {
  for (;;) {
    uint64_t next = NextStepAt(u);
    if (next > when) break;
    if (next > u.now) u.now = next;
    if (ShiftDoneAt(u) <= next) FinishShift(u);
    if (NextArrivalAt(u) <= next) FinishArrival(u, next);
    if (TimeoutAt(u) <= next) u.timeoutPending = true;
    UpdateInterrupt(u);
  }
  if (when > u.now) u.now = when;
  RefreshModemInputs(u);
  UpdateInterrupt(u);
}

uint8_t UartRead(UartChip& u, uint8_t offset, uint64_t now) {
  UartAdvanceTo(u, now);
  bool latch = (u.lcr & kLcrDivisorLatch) != 0;
  uint8_t value = 0xFF;
  switch (offset & 7) {
    case kData:
      value = latch ? static_cast<uint8_t>(u.divisor) : ReadReceiver(u);
      break;
    case kInterrupts:
      value = latch ? static_cast<uint8_t>(u.divisor >> 8) : u.ier;
      break;
    case kIdentify: {
      uint8_t cause = PendingCause(u);
      if (cause == kIirTransmitter) u.transmitterInterruptPending = false;  // reading it reported clears it
      value = static_cast<uint8_t>(cause | IdentifyFifoBits(u));
      break;
    }
    case kLineControl:
      value = u.lcr;
      break;
    case kModemControl:
      value = u.mcr;
      break;
    case kLineStatus:
      value = LineStatus(u);
      u.lineErrors = 0;
      break;
    case kModemStatus:
      value = static_cast<uint8_t>(u.modemInputs | u.modemChanges);
      u.modemChanges = 0;
      break;
    case kScratch:
      value = u.model == UartModel::Uart8250B ? 0xFF : u.scratch;
      break;
  }
  UpdateInterrupt(u);
  return value;
}

void UartWrite(UartChip& u, uint8_t offset, uint8_t value, uint64_t now) {
  UartAdvanceTo(u, now);
  bool latch = (u.lcr & kLcrDivisorLatch) != 0;
  switch (offset & 7) {
    case kData:
      if (latch) {
        u.divisor = static_cast<uint16_t>((u.divisor & 0xFF00) | value);
        TellLineFormat(u);
      } else {
        WriteTransmitter(u, value);
      }
      break;
    case kInterrupts:
      if (latch) {
        u.divisor = static_cast<uint16_t>((u.divisor & 0x00FF) | (value << 8));
        TellLineFormat(u);
      } else {
        WriteInterruptEnable(u, value);
      }
      break;
    case kIdentify:
      WriteFifoControl(u, value);
      break;
    case kLineControl: {
      bool breakChanged = ((u.lcr ^ value) & kLcrBreak) != 0;
      u.lcr = value;
      TellLineFormat(u);
      if (breakChanged && u.line && !Loopback(u)) u.line->SetBreak((value & kLcrBreak) != 0);
      break;
    }
    case kModemControl:
      u.mcr = value & 0x1F;
      TellLineOutputs(u);
      RefreshModemInputs(u);
      break;
    case kLineStatus:
    case kModemStatus:
      break;  // factory test registers: writes have no effect here
    case kScratch:
      u.scratch = value;
      break;
  }
  UpdateInterrupt(u);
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
