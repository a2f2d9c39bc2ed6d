// One open serial port as the communications layer keeps it. The driver that
// opens a port allocates its record on the heap and fills it; its close
// operation releases it. The interrupt service of the UART driver shares the
// counts, ring pointers, status bytes and flow flags of the record, so code
// that changes them together does so with interrupts disabled, and those
// fields are volatile: the compiler must not keep them in a register across
// a point where the service may have run.
#pragma once
#include "kit/comm/driver_table.h"
#include "platform/machine.h"
#include "platform/uart_registers.h"

// The UART's registers and interrupt hookup as they were before the port was
// opened, so closing can hand the line back exactly as it was found.
struct UartState {
  uint8_t InterruptEnable;      // interrupt-enable register
  uint8_t ModemControl;         // modem-control register
  uint8_t LineControl;          // line-control register
  uint8_t DivisorLow;           // divisor latch, low byte
  uint8_t DivisorHigh;          // divisor latch, high byte
  uint8_t FifoState;            // interrupt identification of a 16550A (bits 7-6: FIFO on)
  platform::FarPointer Vector;  // the interrupt vector's previous handler
};

// PortOptions bits.
enum : uint16_t {
  kRestoreStateOnClose = 0x0010,  // put SavedState back at close (UART)
  kDropLinesOnClose = 0x0020,     // clear the modem-control register at close (UART)
  kRaiseLinesOnOpen = 0x0040,     // OpenPortWith raises DTR and RTS, else drops them (UART)
  kDrainWithoutCarrier = 0x0100,  // the close drains the transmit ring without carrier too (UART)
  kLayerKeptOption = 0x1000,      // the bit the layer keeps; each driver gives it its own meaning:
  kSecondControllerOption = kLayerKeptOption,  // UART: the IRQ is on the second controller
  kReadAheadOption = kLayerKeptOption,         // FOSSIL: the port has a read-ahead buffer
  kFossilDefaultOption = 0x2000,               // set on FOSSIL ports, read by no operation
  kBufferStatusVariant1 = 0x4000,              // FOSSIL BufferStatus variants
  kBufferStatusVariant2 = 0x8000,
};

// SwFlow bits, also the options of SetSoftwareFlow.
enum : uint8_t {
  kHoldRemoteFlow = 0x01,  // send XOFF/XON to hold the remote
  kObeyRemoteFlow = 0x02,  // obey the remote's XOFF/XON
};

// TxHold values: why output is held.
enum : uint8_t {
  kNotHeld = 0,
  kHeldByModemLines = 1,
  kHeldByXoff = 2,
};

// SetHardwareFlow options: the modem-control lines that hold the remote,
// the modem-status lines that gate output, and for each the bit that makes
// its active level low.
enum : uint16_t {
  kHoldWithDtr = 0x0001,
  kHoldWithRts = 0x0002,
  kGateOnDsr = 0x0004,
  kGateOnCts = 0x0008,
  kDtrInverted = 0x0010,
  kRtsInverted = 0x0020,
  kDsrInverted = 0x0040,
  kCtsInverted = 0x0080,
  kInputHoldOptions = kHoldWithDtr | kHoldWithRts,
};

// What HardwareFlowState and SoftwareFlowState answer.
enum : uint8_t {
  kFlowOff = 0,
  kFlowing = 1,        // on, neither side held
  kOutputHeld = 2,     // the remote (by XOFF or its modem lines) holds this side's output
  kHoldingRemote = 3,  // this side holds the remote
  kBothHeld = 4,
};

// ModemStatus bits, as the UART's modem-status register and the FOSSIL give
// them.
enum : uint8_t {
  kCtsStatus = uart::kCtsBit,
  kDsrStatus = uart::kDsrBit,
  kCarrierStatus = uart::kDcdBit,  // DCD
};

// HwInMask of a FOSSIL port while the driver's RTS/CTS flow is on.
enum : uint8_t { kFossilHardwareFlowOn = 1 };

// The layer's settings, fixed at build time.
enum : uint16_t {
  kDefaultPortOptions = 0x0077,
  kFossilExtraOptions = kFossilDefaultOption | kBufferStatusVariant2,  // FOSSIL ports start with 0xA077
  kProtectedOptionBits = kLayerKeptOption,  // SetPortOptions and ClearPortOptions leave these alone
  kFossilReadAheadSize = 1024,
};
static_assert(kFossilExtraOptions == 0xA000 && kProtectedOptionBits == 0x1000,
              "the layer's option words stay");
enum : uint8_t {
  kDefaultXonChar = 17,   // DC1
  kDefaultXoffChar = 19,  // DC3
  kFossilLineStatusMask = 0xFF,
  kFossilModemStatusMask = 0xFF,
};

typedef void (*PortCloseProc)(PortHandle& handle);
// Called by ReportError with the port's ErrorHandlerData and the code, which
// the handler may change.
typedef void (*PortErrorHandler)(uint32_t data, uint16_t& code);

// The handler every open port starts with: it does nothing, and ReportError
// does not call it.
void NoErrorHandler(uint32_t data, uint16_t& code);

struct PortRecord {
  uint16_t BaseAddress;          // UART base I/O address (not set by the FOSSIL driver)
  volatile uint16_t Options;     // PortOptions
  uint16_t InSize;               // receive buffer size; FOSSIL: 65535
  volatile uint16_t InCount;     // characters waiting in the receive buffer
  uint16_t OutSize;              // transmit buffer size; FOSSIL: 65535
  volatile uint16_t OutCount;    // characters waiting in the transmit buffer
  volatile uint16_t Overflows;   // characters dropped on a full receive buffer since the last report
  volatile uint16_t SwStopAt;    // send XOFF when InCount reaches this
  volatile uint16_t SwResumeAt;  // send XON when InCount falls below this
  volatile uint16_t HwStopAt;    // drop the receive lines when InCount reaches this
  volatile uint16_t HwResumeAt;  // raise them again when InCount falls below this
  uint32_t Baud;                 // current bit rate

  // Receive ring: start, where the next received character goes, the next
  // character to hand out, and start plus InSize.
  uint8_t* InBuf;
  uint8_t* volatile InHead;
  uint8_t* volatile InTail;
  uint8_t* InEnd;
  // Transmit ring: start, where the next queued character goes, the next
  // character to send, and start plus OutSize.
  uint8_t* OutBuf;
  uint8_t* volatile OutHead;
  uint8_t* volatile OutTail;
  uint8_t* OutEnd;

  uint8_t PortNumber;             // as passed to the open operation
  uint8_t Vector;                 // interrupt vector of the port's IRQ (UART)
  uint8_t Irq;                    // IRQ line 0..15 (UART)
  uint8_t Slot;                   // entry in the port slot table, 1..36
  uint8_t Entry;                  // interrupt entry 1..8 (UART)
  volatile uint8_t ModemStatus;   // last modem status; UART change bits accumulate
  volatile uint8_t ModemControl;  // copy of the modem-control register
  volatile uint8_t LineStatus;    // line-status error bits accumulated since last cleared
  uint8_t LineControl;            // copy of the line-control register (UART)
  volatile uint8_t SwFlow;        // kHoldRemoteFlow, kObeyRemoteFlow
  volatile uint8_t XoffReceived;  // the remote has stopped this side's output
  volatile uint8_t XoffSent;      // this side has stopped the remote
  volatile uint8_t XonChar;
  volatile uint8_t XoffChar;
  volatile uint8_t BreakSeen;        // a break was received (UART)
  volatile uint8_t TransmitterIdle;  // the transmitter must be started by StartTransmit (UART)
  volatile uint8_t TxInterruptOn;    // the transmit-empty interrupt is enabled (UART)
  volatile uint8_t NoScratch;        // the UART has no scratch register
  uint8_t Parity;                    // 0 none, 1 odd, 2 even, 3 mark, 4 space
  uint8_t DataBits;                  // 5..8
  uint8_t StopBits;                  // 1 or 2
  volatile uint8_t TxHold;           // kNotHeld, kHeldByModemLines, kHeldByXoff
  volatile uint8_t HwOutMatch;       // modem-status bits that must read 1 for output to flow
  volatile uint8_t HwOutMask;        // modem-status bits that gate output (kCtsStatus, kDsrStatus)
  volatile uint8_t HwInLevels;       // modem-control levels while the remote may send
  volatile uint8_t HwInMask;         // modem-control bits used to hold the remote
  volatile uint8_t HwInHeld;         // this side has dropped the lines in HwInMask

  PortCloseProc CloseProc;  // close operation of the driver that opened the port
  PortErrorHandler ErrorHandler;
  uint32_t ErrorHandlerData;
  UartState SavedState;  // the UART as it was before the open
  // The flow character XoffSent asks for is still to be sent: the holding
  // register stayed full for the whole wait, and the transmitter-empty
  // interrupt sends it before the next queued character (UART).
  volatile uint8_t FlowCharPending;
  // SendBreak is under way: nothing else goes into the holding register
  // until it ends, then it restarts the output (UART).
  volatile uint8_t BreakOn;
};
