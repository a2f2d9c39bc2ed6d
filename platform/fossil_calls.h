// The FOSSIL serial driver's interface on interrupt 14h (revision 5): the
// services by their number in AH and the bits and fields they take and
// give, one set of names for the kit's driver and the host's emulated one.
#pragma once
#include "platform/types.h"

namespace fossil {

const uint8_t kFossilInterrupt = 0x14;

// The services, by their number in AH; DX is the port (0 is COM1).
enum : uint8_t {
  kSetLine = 0x00,  // AL: the line byte
  kTransmitWithWait = 0x01,
  kReceiveWithWait = 0x02,
  kRequestStatus = 0x03,
  kInitialise = 0x04,
  kDeinitialise = 0x05,
  kSetDtr = 0x06,
  kFlushOutput = 0x08,  // wait until the output is sent
  kPurgeOutput = 0x09,
  kPurgeInput = 0x0A,
  kTransmitNoWait = 0x0B,
  kPeek = 0x0C,
  kFlowControl = 0x0F,
  kReadBlock = 0x18,
  kSetBreak = 0x1A,
  kDriverInfo = 0x1B,
  kHighestService = 0x1B,
};

// AX after initialisation when a driver is there.
const uint16_t kFossilPresent = 0x1954;

// Status: AH bits (the line), AL bits (the modem lines, as the UART's
// modem status shows them, and bit 3, always set).
enum : uint8_t {
  kDataReady = 0x01,
  kInputOverrun = 0x02,
  kRoomForOutput = 0x20,
  kOutputEmpty = 0x40,
  kTimedOut = 0x80,  // a service that waits gave up
  kModemAlwaysSet = 0x08,
  kModemLineBits = 0xF0,
};

// The line byte of service 00h: baud code in bits 7-5, parity, stop bits and
// data bits less five.
enum : uint8_t {
  kBaudCodeShift = 5,
  kBaudCodeBits = 0xE0,
  kParityBits = 0x18,
  kParityOn = 0x08,
  kEvenParity = 0x10,
  kTwoStopBits = 0x04,
  kDataBitsBits = 0x03,
};
// Baud codes by their rate.
const uint32_t kBaudByCode[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};

// Flow control bits of service 0Fh.
enum : uint8_t {
  kObeyXonXoff = 0x01,
  kCtsRts = 0x02,
  kSendXonXoff = 0x08,
};

// The driver-information block of service 1Bh: offsets of its fields.
enum : uint8_t {
  kInfoStructureSize = 0,
  kInfoFossilRevision = 2,
  kInfoDriverRevision = 3,
  kInfoIdPointer = 4,
  kInfoInputSize = 8,
  kInfoInputFree = 10,
  kInfoOutputSize = 12,
  kInfoOutputFree = 14,
  kInfoScreenWidth = 16,
  kInfoScreenHeight = 17,
  kInfoBaud = 18,
  kInfoLength = 19,
};

}  // namespace fossil
