// The 8250-family UART's registers, as offsets from a port's base address,
// and the bits the driver uses.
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

// Interrupt enable values: received data, line status and modem status,
// and the same with the transmitter-empty interrupt added.
enum : uint8_t {
  kReceiveInterrupts = 0x0D,
  kAllInterrupts = 0x0F,
};

enum : uint8_t {
  kNothingPending = 0x01,  // interrupt identification bit 0
  kFifoBits = 0xC0,        // interrupt identification bits 7-6
  kDivisorLatch = 0x80,    // line control: divisor latch access
  kBreakBit = 0x40,        // line control: send a break
  kDtrBit = 0x01,          // modem control
  kRtsBit = 0x02,
  kOut2Bit = 0x08,    // gates the UART's interrupt line on a PC
  kDataReady = 0x01,  // line status
  kOverrunBit = 0x02,
  kParityBit = 0x04,
  kFramingBit = 0x08,
  kBreakSeenBit = 0x10,
  kHoldingEmpty = 0x20,
  kTransmitterEmpty = 0x40,
  kChangeBitsKept = 0x0B,  // modem status: CTS, DSR and DCD change bits
};

// Serial clock over 16: the divisor is this over the bit rate.
const uint32_t kDivisorClock = 115200;

}  // namespace uart
