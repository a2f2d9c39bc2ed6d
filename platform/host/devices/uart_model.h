// An 8250-family UART chip: the registers a program sees at base+0 .. base+7,
// the hidden state the chip has (the transmit shift register, the pending
// transmitter interrupt, the character-timeout timer) and the line behind it.
// The model knows nothing of the bus: the caller maps ports to offsets and
// gets the interrupt line through `setIrq`.
#pragma once
#include <cstdint>

#include "platform/host/devices/line_backend.h"
#include "platform/host/devices/line_timing.h"
#include "platform/host/devices/ring.h"
#include "platform/host/host_serial.h"

namespace platform {
namespace host {

constexpr uint8_t kUartFifoSize = 16;

struct UartFifoEntry {
  uint8_t value;
  uint8_t errors;  // parity, framing and break in LSR's bit positions
};

struct UartChip {
  UartModel model = UartModel::Uart16550A;
  void (*setIrq)(void* ctx, bool high) = nullptr;
  void* irqCtx = nullptr;
  LineBackEnd* line = nullptr;  // not owned; null: an idle line
  bool paced = true;            // characters take their time on the line (LinePace::Rate)

  // Registers.
  uint8_t ier = 0;
  uint8_t lcr = 0;
  uint8_t mcr = 0;
  uint8_t scratch = 0;
  uint16_t divisor = 0;
  uint8_t lineErrors = 0;    // LSR overrun, parity, framing, break: kept until LSR is read
  uint8_t modemChanges = 0;  // MSR bits 0-3: kept until MSR is read
  uint8_t modemInputs = 0;   // MSR bits 4-7 as last seen
  bool fifoEnabled = false;  // FCR bit 0
  uint8_t receiveTrigger = 1;
  uint8_t lastReceived = 0;  // what RBR reads when the receiver is empty

  // Receiver: the FIFO (one entry deep without a working FIFO).
  Ring<UartFifoEntry, kUartFifoSize> receive;
  LineReceiver receiver;
  uint64_t receiveActivityAt = 0;  // last byte in or out of the receive FIFO
  bool timeoutPending = false;

  // Transmitter: the FIFO (or holding register) and the shift register.
  Ring<uint8_t, kUartFifoSize> transmit;
  bool shifting = false;
  uint8_t shiftValue = 0;
  uint64_t shiftDoneAt = 0;
  bool transmitterInterruptPending = false;
  // A block the program wrote at once (UartTakeBlock) is on the line; the
  // holding register counts as full until it is done.
  bool blockInFlight = false;
  uint64_t blockDoneAt = 0;
  uint32_t bytesOverwritten = 0;  // written into a full holding register or FIFO, and lost

  bool irqLine = false;  // the interrupt output after the OUT2 gate
  uint64_t now = 0;      // the moment the model has been brought up to
};

void ResetUart(UartChip& uart, UartModel model);

// A register access at `now` (the model is first brought up to it).
uint8_t UartRead(UartChip& uart, uint8_t offset, uint64_t now);
void UartWrite(UartChip& uart, uint8_t offset, uint8_t value, uint64_t now);

// A block of output written at once, for a line that is not paced, while
// the transmitter is empty: the line takes what it has room for, and the
// transmitter interrupt comes when the block is done, at UartWaitCame or
// kBlockNanoseconds after it was taken. The count taken; 0 when the UART
// cannot take a block (a paced line, loopback, a byte in the transmitter, a
// break, no line), and then the program writes the holding register.
constexpr uint64_t kBlockNanoseconds = 1000000;
uint16_t UartTakeBlock(UartChip& uart, const uint8_t* bytes, uint16_t count, uint64_t now);
// The program waits: a block the line holds is done now (the line has it,
// as a modem's buffer would). True when there was one.
bool UartWaitCame(UartChip& uart);

// The next moment something a program can see happens inside the UART (a
// character received, the transmitter running empty, the character
// timeout), kNever when nothing will.
uint64_t UartNextEventAt(UartChip& uart);
// Works through every event up to `when`, in order.
void UartAdvanceTo(UartChip& uart, uint64_t when);

// The line format the registers give, and the time one character takes
// at that rate.
LineFormat UartLineFormat(const UartChip& uart);
uint64_t UartCharacterNanoseconds(const UartChip& uart);
// The time a character takes on the line itself: the rate's, or none for
// a line that is not paced (in loopback the chip keeps its rate).
uint64_t UartLineCharacterNanoseconds(const UartChip& uart);

// A new back end (or null) on the line; it is told the outputs and format,
// and the line is paced as its kind is (LineBackEnd::KeepsRate).
void UartAttachLine(UartChip& uart, LineBackEnd* line);

}  // namespace host
}  // namespace platform
