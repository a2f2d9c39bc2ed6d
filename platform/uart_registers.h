// The 8250-family UART's registers, as offsets from a port's base address,
// and their bits: one set of names for the chip, used by the kit's driver and
// by the host's model of it.
#pragma once
#include "platform/types.h"

namespace uart {

enum : uint8_t {
  kReceiveBuffer = 0,  // read: received character; write: transmit holding
  kTransmitHolding = 0,
  kDivisorLow = 0,  // with line control bit 7 set
  kInterruptEnable = 1,
  kDivisorHigh = 1,  // with line control bit 7 set
  kInterruptId = 2,  // read
  kFifoControl = 2,  // write
  kLineControl = 3,
  kModemControl = 4,
  kLineStatus = 5,
  kModemStatus = 6,
  kScratch = 7,
};

// Interrupt enable: the four causes, each on its own and as the driver
// enables them (received data, line status and modem status, then the same
// with the transmitter-empty interrupt added).
enum : uint8_t {
  kEnableReceived = 0x01,
  kEnableTransmitter = 0x02,
  kEnableLineStatus = 0x04,
  kEnableModemStatus = 0x08,
  kReceiveInterrupts = kEnableReceived | kEnableLineStatus | kEnableModemStatus,
  kAllInterrupts = kReceiveInterrupts | kEnableTransmitter,
};

// Interrupt identification: bit 0 clear while a cause is pending, bits 3-1
// the cause, bits 7-6 the FIFO's state.
enum : uint8_t {
  kNothingPending = 0x01,
  kCauseModemStatus = 0x00,
  kCauseTransmitter = 0x02,
  kCauseReceived = 0x04,
  kCauseLineStatus = 0x06,
  kCauseTimeout = 0x0C,  // characters wait in the FIFO below its trigger level
  kFifoBits = 0xC0,
  kFifoWorking = 0xC0,  // a 16550A with its FIFO on
  kFifoBroken = 0x80,   // a 16550 with its FIFO on: it does not work
};

// FIFO control (16550 and later).
enum : uint8_t {
  kFifoEnable = 0x01,
  kFifoResetReceive = 0x02,
  kFifoResetTransmit = 0x04,
  kFifoTriggerBits = 0xC0,
};

// Line control.
enum : uint8_t {
  kWordLengthBits = 0x03,  // data bits less five
  kEightDataBits = 0x03,
  kTwoStopBits = 0x04,  // one and a half with five data bits
  kParityEnable = 0x08,
  kEvenParity = 0x10,
  kStickParity = 0x20,
  kBreakBit = 0x40,      // send a break
  kDivisorLatch = 0x80,  // divisor latch access
};

// Modem control.
enum : uint8_t {
  kDtrBit = 0x01,
  kRtsBit = 0x02,
  kOut1Bit = 0x04,
  kOut2Bit = 0x08,  // gates the UART's interrupt line on a PC
  kLoopbackBit = 0x10,
  kModemControlBits = 0x1F,
};

// Line status.
enum : uint8_t {
  kDataReady = 0x01,
  kOverrunBit = 0x02,
  kParityBit = 0x04,
  kFramingBit = 0x08,
  kBreakSeenBit = 0x10,
  kErrorBits = kOverrunBit | kParityBit | kFramingBit | kBreakSeenBit,
  kHoldingEmpty = 0x20,
  kTransmitterEmpty = 0x40,
  kFifoErrorBit = 0x80,  // an error waits somewhere in the receive FIFO
};

// Modem status: the change bits (ring: its trailing edge) and the lines.
enum : uint8_t {
  kCtsChanged = 0x01,
  kDsrChanged = 0x02,
  kRingEnded = 0x04,
  kDcdChanged = 0x08,
  kChangeBits = 0x0F,
  kChangeBitsKept = kCtsChanged | kDsrChanged | kDcdChanged,
  kCtsBit = 0x10,
  kDsrBit = 0x20,
  kRingBit = 0x40,
  kDcdBit = 0x80,
  kModemLineBits = 0xF0,
};

// Serial clock over 16: the divisor is this over the bit rate.
const uint32_t kDivisorClock = 115200;

}  // namespace uart
