// The FOSSIL driver: the driver-table operations translated into calls of a
// resident FOSSIL serial driver on interrupt 14h, which owns the UART, its
// interrupts and its buffers. Every call goes through one register block, so
// a call sees what the one before it left (PutChar's choice of form reads the
// flags word the last call left there).
#include "kit/base/utilities.h"
#include "kit/comm/port_record.h"
#include "kit/comm/port_slots.h"
#include "kit/comm/unsupported_driver.h"
#include "platform/fossil_calls.h"
#include "platform/machine.h"

namespace fossil {
namespace {

const uint8_t kReceiveFailure = 0x07;  // AH bits 0-2 all set after receive with wait

// The previous call left bit 13 of the flags set: PutChar waits in the
// driver instead.
const uint16_t kTransmitWithWaitFlag = 0x2000;

// The driver-information block as far as it is asked for: two bytes more
// than revision 5 gives, which stay 0FFh.
const uint16_t kInfoSize = 21;

// Line-byte parity codes for parity 0 (none), 1 (odd), 2 (even).
const uint8_t kParityCodes[3] = {0, 1, 3};

// Stands in for both sizes in the record, because the real buffers belong to the resident driver.
// BufferStatus asks the driver for the actual sizes.
const uint16_t kFossilBufferSize = 65535;

// Shared by every operation here, so results must be taken out before the next call overwrites
// them, and two calls must not overlap.
platform::Registers Block;

// Packs the service into AH and the argument into AL: service 01h with E3h gives AX = 01E3h. Only
// AX and DX are loaded; the other registers keep what the last call left. Results come back in
// Block.
void Call(const PortRecord* port, uint8_t service, uint8_t al) {
  Block.ax = static_cast<uint16_t>((service << 8) | al);
  Block.dx = port->PortNumber;
  platform::CallInterrupt(kFossilInterrupt, Block);
}

uint8_t High(uint16_t word) { return static_cast<uint8_t>(word >> 8); }
uint8_t Low(uint16_t word) { return static_cast<uint8_t>(word); }
// Low byte first: bytes 34h, 12h give 1234h. The caller must leave room for offset + 1.
uint16_t WordAt(const uint8_t* bytes, uint8_t offset) {
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// Replaces both status bytes in the record with the driver's current answer (AH is line, AL is
// modem); earlier bits are not accumulated.
void RequestStatus(PortRecord* port) {
  Call(port, kRequestStatus, 0);
  port->LineStatus = static_cast<uint8_t>(High(Block.ax) & kFossilLineStatusMask);
  port->ModemStatus = static_cast<uint8_t>(Low(Block.ax) & kFossilModemStatusMask);
}

void FetchDriverInfo(const PortRecord* port, uint8_t (&info)[kInfoSize]) {
  // Filled first so that bytes the driver does not write have a known value instead of stack
  // contents.
  for (uint8_t& byte : info) byte = 0xFF;
  Block.ax = static_cast<uint16_t>(kDriverInfo << 8);
  Block.cx = kInfoSize;
  Block.dx = port->PortNumber;
  platform::CallInterruptWithBuffer(kFossilInterrupt, Block, info, kInfoSize);
}

bool HasReadAhead(const PortRecord* port) { return (port->Options & kReadAheadOption) != 0; }

// The ring goes first, since its pointer lives in the record. Neither the slot table nor the
// caller's handle is touched, so callers must release the slot before this, while port->Slot can
// still be read, and clear the handle themselves.
void ReleaseRecord(PortRecord* port) {
  if (port->InBuf != nullptr) {
    void* ring = port->InBuf;
    FreeBlock(ring, kFossilReadAheadSize);
  }
  void* record = port;
  FreeBlock(record, sizeof(PortRecord));
}

// Reads a block of up to `count` bytes at InHead without waiting.
void ReadBlock(PortRecord* port, uint16_t count) {
  Block.ax = static_cast<uint16_t>(kReadBlock << 8);
  Block.cx = count;
  Block.dx = port->PortNumber;
  platform::CallInterruptWithBuffer(kFossilInterrupt, Block, port->InHead, count);
  // The returned count is capped at what was asked for, so InHead cannot pass the end of the
  // requested space.
  uint16_t got = Block.ax <= count ? Block.ax : count;
  port->InCount = static_cast<uint16_t>(port->InCount + got);
  uint8_t* head = port->InHead + got;
  // InEnd is one past the last byte, so a head that reaches it wraps to the start. A read that
  // fills the whole ring therefore brings InHead back to InTail, and only InCount tells full from
  // empty.
  port->InHead = head >= port->InEnd ? port->InBuf : head;
}

bool DataReady(PortRecord* port) {
  RequestStatus(port);
  return (port->LineStatus & kDataReady) != 0;
}

// Fills the free part of the ring in at most two reads, as a block read cannot wrap. With head and
// tail both at offset 1000 of 1024, the first asks for 24 bytes and wraps the head to 0; the
// second may then ask for the 1000 bytes below the tail. GetChar calls this only when the two
// pointers are equal, which there means an empty ring.
void FillReadAhead(PortRecord* port) {
  if (port->InHead >= port->InTail) {
    if (DataReady(port)) ReadBlock(port, static_cast<uint16_t>(port->InEnd - port->InHead));
    // The second read needs a head that really wrapped and space below the tail. If the tail is at
    // InBuf, the first read already had the whole ring to fill, and another would overwrite unread
    // characters.
    if (DataReady(port) && port->InHead == port->InBuf && port->InTail > port->InBuf)
      ReadBlock(port, static_cast<uint16_t>(port->InTail - port->InBuf));
  } else if (DataReady(port)) {
    ReadBlock(port, static_cast<uint16_t>(port->InTail - port->InHead));
  }
}

}  // namespace

// Declared ahead because the open operations below use them.
void ClosePort(PortHandle& handle);
void GetLine(PortRecord* port, uint32_t& baud, uint8_t& parity, uint8_t& dataBits, uint8_t& stopBits,
             bool fromDevice);
void SetLine(PortRecord* port, uint32_t baud, uint8_t parity, uint8_t dataBits, uint8_t stopBits);

// Initialises the driver first and allocates only once a FOSSIL has answered. The record must be
// zeroed before TakePortSlot, which writes port->Slot, and before any ReleaseRecord, which tests
// InBuf for null.
void OpenPort(PortHandle& handle, uint8_t portNumber, uint16_t inSize, uint16_t outSize) {
  SetCommResult(kCommOk);
  Block.ax = static_cast<uint16_t>(kInitialise << 8);
  Block.bx = 0;
  Block.dx = portNumber;
  platform::CallInterrupt(kFossilInterrupt, Block);
  if (Block.ax != kFossilPresent) {
    // Nothing was taken; the handle is left as it was.
    SetCommResult(kCommNoFossil);
    return;
  }
  void* record = nullptr;
  if (!AllocBlock(record, sizeof(PortRecord))) {
    handle = nullptr;
    SetCommResult(kCommNoMemory);
    return;
  }
  PortRecord* port = static_cast<PortRecord*>(record);
  *port = PortRecord{};
  if (!TakePortSlot(port, kFirstFossilSlot)) {
    ReleaseRecord(port);
    handle = nullptr;
    SetCommResult(kCommNoFreeSlot);
    return;
  }
  port->PortNumber = portNumber;
  port->XonChar = kDefaultXonChar;
  port->XoffChar = kDefaultXoffChar;
  port->TransmitterIdle = 1;
  port->Options = kDefaultPortOptions | kFossilExtraOptions;
  port->InSize = kFossilBufferSize;
  port->OutSize = kFossilBufferSize;
  // Kept in the record so that CloseAllPorts closes the port through this driver even if another
  // table has been installed since.
  port->CloseProc = ClosePort;
  port->ErrorHandler = NoErrorHandler;
  handle = port;
  if (HasReadAhead(port)) {
    void* ring = nullptr;
    if (!AllocBlock(ring, kFossilReadAheadSize)) {
      // By now the slot, the handle and the driver are all in use, so the full close is needed. It
      // sets the result to kCommOk, which is why the error code is set after it.
      ClosePort(handle);
      SetCommResult(kCommNoMemory);
      return;
    }
    uint8_t* start = static_cast<uint8_t*>(ring);
    port->InBuf = start;
    port->InHead = start;
    port->InTail = start;
    port->InEnd = start + kFossilReadAheadSize;
  }
  uint32_t baud;
  uint8_t parity, dataBits, stopBits;
  // Called for its effect on the record: it stores the driver's current rate and 8 data bits, no
  // parity, 1 stop bit. The local copies are dropped.
  GetLine(port, baud, parity, dataBits, stopBits, true);
}

void OpenPortWith(PortHandle& handle, uint8_t portNumber, uint32_t baud, uint8_t parity, uint8_t dataBits,
                  uint8_t stopBits, uint16_t inSize, uint16_t outSize, uint16_t options) {
  fossil::OpenPort(handle, portNumber, inSize, outSize);
  if (GetCommResult() != kCommOk) return;
  PortRecord* port = handle;
  SetLine(port, baud, parity, dataBits, stopBits);
  if (GetCommResult() != kCommOk) {
    ReleasePortSlot(port);
    ReleaseRecord(port);
    handle = nullptr;
    return;
  }
  // The caller's options replace all bits but kLayerKeptOption, which keeps its value from the
  // open. With 5077h asked and A077h in the record, the result is 4077h. Letting the caller set
  // that bit would send GetChar to a ring that was never allocated.
  port->Options = static_cast<uint16_t>((options & ~kLayerKeptOption) | (port->Options & kLayerKeptOption));
}

// An empty handle is accepted and gives kCommOk. The driver is called first because the port
// number is read from the record.
void ClosePort(PortHandle& handle) {
  SetCommResult(kCommOk);
  if (handle == nullptr) return;
  // The copy is needed: CloseAllPorts passes the slot entry itself as the handle, and
  // ReleasePortSlot empties that entry before the record is freed.
  PortRecord* port = handle;
  Call(port, kDeinitialise, 0);
  ReleasePortSlot(port);
  ReleaseRecord(port);
  handle = nullptr;
}

// A baud of 0 keeps the stored rate and changes only the format. The record is updated only after
// the driver has taken the setting, so a refused call leaves it as it was.
void SetLine(PortRecord* port, uint32_t baud, uint8_t parity, uint8_t dataBits, uint8_t stopBits) {
  SetCommResult(kCommOk);
  // The rate whose code is sought: the stored one when baud is 0.
  uint32_t rate = baud != 0 ? baud : port->Baud;
  int8_t code = -1;
  for (uint8_t c = 0; c < 8; ++c) {
    // Dividing by 10 ignores the last digit, so 2400 and 2405 both match an entry of 2400.
    if (rate / 10 == kBaudByCode[c] / 10) code = static_cast<int8_t>(c);
  }
  if (code < 0) {
    if (baud != 0) {
      ActiveDriver.ReportError(kCommFossilBadBaud, port);
      return;
    }
    // Reached only with baud 0: a stored rate that has no code is not an error, and code 0 is
    // sent.
    code = 0;
  }
  if (parity > 2) {
    ActiveDriver.ReportError(kCommFossilBadParity, port);
    return;
  }
  // Rate code in bits 7-5, parity in 4-3, stop bits in 2, data bits in 1-0. Code 5 with even
  // parity, 1 stop bit and 7 data bits gives 160 + 24 + 0 + 2 = BAh.
  uint8_t line = static_cast<uint8_t>(code * 32 + kParityCodes[parity] * 8 + ((stopBits - 1) & 1) * 4 +
                                      ((dataBits - 5) & 3));
  Block.ax = static_cast<uint16_t>((kSetLine << 8) | line);
  Block.dx = port->PortNumber & 7;
  uint16_t sent = Block.ax;
  platform::CallInterrupt(kFossilInterrupt, Block);
  // A driver that acts on the call puts its status in AX, so an AX that comes back unchanged is
  // taken as a refusal.
  if (Block.ax == sent) {
    ActiveDriver.ReportError(kCommFossilLineRefused, port);
    return;
  }
  if (baud != 0) port->Baud = baud;
  port->Parity = parity;
  port->DataBits = dataBits;
  port->StopBits = stopBits;
}

// With fromDevice the record is refreshed first, but only the rate comes from the driver; the
// format is set to 8 data bits, no parity, 1 stop bit, replacing what SetLine stored. Without it,
// the stored values are returned.
void GetLine(PortRecord* port, uint32_t& baud, uint8_t& parity, uint8_t& dataBits, uint8_t& stopBits,
             bool fromDevice) {
  if (fromDevice) {
    uint8_t info[kInfoSize];
    FetchDriverInfo(port, info);
    port->Baud = kBaudByCode[info[kInfoBaud] >> kBaudCodeShift];
    port->Parity = 0;
    port->DataBits = 8;
    port->StopBits = 1;
  }
  baud = port->Baud;
  parity = port->Parity;
  dataBits = port->DataBits;
  stopBits = port->StopBits;
}

void SetModemControl(PortRecord* port, bool dtr, bool rts) {
  // The driver has only DTR; RTS is noted but not sent.
  Call(port, kSetDtr, dtr ? 1 : 0);
  port->ModemControl = static_cast<uint8_t>((dtr ? 1 : 0) | (rts ? 2 : 0));
}

void GetModemControl(PortRecord* port, bool& dtr, bool& rts) {
  // Both outputs get a value even though the call reports an error.
  dtr = true;
  rts = true;
  ActiveDriver.ReportError(kCommNotWithFossil, port);
}

// The driver is asked even when the ring holds characters, so the status bytes in the record are
// refreshed each time.
bool CharReady(PortRecord* port) {
  RequestStatus(port);
  bool ready = (port->LineStatus & kDataReady) != 0;
  if (HasReadAhead(port) && port->InHead != port->InTail) ready = true;
  return ready;
}

bool TransmitReady(PortRecord* port) {
  RequestStatus(port);
  return (port->LineStatus & kRoomForOutput) != 0;
}

// With read-ahead, characters come from the ring, which is refilled only once it has run empty;
// otherwise each one is fetched from the driver. When nothing is waiting, ch is left unchanged.
void GetChar(PortRecord* port, uint8_t& ch) {
  SetCommResult(kCommOk);
  if (HasReadAhead(port)) {
    if (port->InHead == port->InTail && DataReady(port)) FillReadAhead(port);
    // Tests the count, not the pointers, because a refill that took the whole ring also leaves
    // InHead equal to InTail.
    if (port->InCount == 0) {
      ActiveDriver.ReportError(kCommNoCharacterReported, port);
      return;
    }
    ch = *port->InTail;
    uint8_t* next = port->InTail + 1;
    port->InTail = next == port->InEnd ? port->InBuf : next;
    port->InCount = static_cast<uint16_t>(port->InCount - 1);
    return;
  }
  // Receive with wait would block until a character came, so it is called only when one is known
  // to be waiting.
  if (!fossil::CharReady(port)) {
    ActiveDriver.ReportError(kCommNoCharacterReported, port);
    return;
  }
  Call(port, kReceiveWithWait, 0);
  // All three bits must be set: 07h or 87h in AH is a failure, 03h is not.
  if ((High(Block.ax) & kReceiveFailure) == kReceiveFailure) {
    ch = 0xFF;
    ActiveDriver.ReportError(kCommFossilReceiveFailure, port);
    return;
  }
  ch = Low(Block.ax);
  port->LineStatus = static_cast<uint8_t>(High(Block.ax) & kFossilLineStatusMask);
}

void PutChar(PortRecord* port, uint8_t ch) {
  SetCommResult(kCommOk);
  if ((Block.flags & kTransmitWithWaitFlag) != 0) {
    Call(port, kTransmitWithWait, ch);
    port->ModemStatus = static_cast<uint8_t>(Low(Block.ax) & kFossilModemStatusMask);
    port->LineStatus = static_cast<uint8_t>(High(Block.ax) & kFossilLineStatusMask);
    return;
  }
  Call(port, kTransmitNoWait, ch);
  // On this path AX says whether the character was taken, not the port status, so the status bytes
  // in the record are left alone.
  if (Block.ax == 0) ActiveDriver.ReportError(kCommTransmitFull, port);
}

void SendBreak(PortRecord* port) { ActiveDriver.ReportError(kCommNotWithFossil, port); }

// The resident driver owns the UART and its interrupt: nothing to connect,
// save or restore here.
void ActivatePort(PortRecord*, bool) {}
void DeactivatePort(PortRecord*, bool) {}
void SaveUartState(PortRecord*, UartState&) {}
void RestoreUartState(PortRecord*, UartState&) {}

uint8_t GetLineStatus(PortRecord* port) {
  RequestStatus(port);
  return port->LineStatus;
}

uint8_t GetModemStatus(PortRecord* port) {
  RequestStatus(port);
  return port->ModemStatus;
}

// One driver call sets both kinds of flow control, so the software bits are rebuilt from SwFlow
// and sent along; otherwise this call would switch XON/XOFF off. SetSoftwareFlow does the same
// with HwInMask. Options 000Ah (RTS and CTS) are accepted, 0002h alone is refused with nothing
// changed.
void SetHardwareFlow(PortRecord* port, bool enable, uint16_t, uint16_t, uint16_t options) {
  SetCommResult(kCommOk);
  uint8_t software = static_cast<uint8_t>(((port->SwFlow & kObeyRemoteFlow) != 0 ? kObeyXonXoff : 0) |
                                          ((port->SwFlow & kHoldRemoteFlow) != 0 ? kSendXonXoff : 0));
  if (enable) {
    // The driver pairs RTS with CTS: one without the other is not offered.
    if ((options & kHoldWithRts) == 0 || (options & kGateOnCts) == 0) {
      ActiveDriver.ReportError(kCommFossilFlowNeedsBoth, port);
      return;
    }
    Call(port, kFlowControl, static_cast<uint8_t>(kCtsRts | software));
    port->HwInMask = kFossilHardwareFlowOn;
  } else {
    Call(port, kFlowControl, software);
    port->HwInMask = 0;
  }
}

// Answers from the record without asking the driver, so it tells only on from off, never which
// side is held.
uint8_t HardwareFlowState(PortRecord* port) {
  return port->HwInMask == kFossilHardwareFlowOn ? kFlowing : kFlowOff;
}

void SetSoftwareFlow(PortRecord* port, bool enable, uint16_t, uint16_t, uint16_t options) {
  uint8_t hardware = port->HwInMask == kFossilHardwareFlowOn ? kCtsRts : 0;
  if (enable) {
    Call(port, kFlowControl,
         static_cast<uint8_t>(((options & kObeyRemoteFlow) != 0 ? kObeyXonXoff : 0) |
                              ((options & kHoldRemoteFlow) != 0 ? kSendXonXoff : 0) | hardware));
    // Kept for SetHardwareFlow, which turns these bits back into the driver's own, and for
    // SoftwareFlowState.
    port->SwFlow = static_cast<uint8_t>(options);
  } else {
    Call(port, kFlowControl, hardware);
    port->SwFlow = 0;
  }
}

uint8_t SoftwareFlowState(PortRecord* port) { return port->SwFlow != 0 ? kFlowing : kFlowOff; }

void SetFlowChars(PortRecord* port, uint8_t, uint8_t, bool) {
  ActiveDriver.ReportError(kCommNotWithFossil, port);
}

void BufferStatus(PortRecord* port, uint16_t& inFree, uint16_t& outFree, uint16_t& inUsed,
                  uint16_t& outUsed) {
  uint8_t info[kInfoSize];
  FetchDriverInfo(port, info);
  uint16_t inputSize = WordAt(info, kInfoInputSize);
  uint16_t inputFree = WordAt(info, kInfoInputFree);
  uint16_t outputSize = WordAt(info, kInfoOutputSize);
  uint16_t outputFree = WordAt(info, kInfoOutputFree);
  inFree = inputFree;
  // Used space is derived, since the driver gives only size and free room.
  inUsed = static_cast<uint16_t>(inputSize - inputFree);
  if ((port->Options & kBufferStatusVariant1) != 0) {
    outFree = outputFree;
    // One byte short of the full size counts as empty: size 1024 with 1023 free is reported as
    // 1024.
    if ((port->Options & kBufferStatusVariant2) != 0 && outputFree == static_cast<uint16_t>(outputSize - 1))
      outFree = outputSize;
  } else {
    // Only "nearly empty" is reported, as all room.
    outFree = 0;
    // The product needs 32 bits: 1000 free of 1024 gives 100000 / 1024 = 97, reported as 65535,
    // while 900 gives 87 and stays 0. The size test guards the division.
    if (outputSize != 0 && static_cast<uint32_t>(outputFree) * 100 / outputSize > 90) outFree = 65535;
  }
  outUsed = static_cast<uint16_t>(outputSize - outputFree);
  // The same one-byte allowance as for outFree, here applied with or without variant 1.
  if ((port->Options & kBufferStatusVariant2) != 0 && outUsed == 1) outUsed = 0;
}

void FlushBuffers(PortRecord* port, bool input, bool output) {
  if (input) Call(port, kPurgeInput, 0);
  if (output) Call(port, kPurgeOutput, 0);
}

// There is no port to report against, so the result is set directly.
void SetPortResources(uint8_t, uint16_t, uint8_t, uint8_t) { SetCommResult(kCommNotWithFossil); }

}  // namespace fossil

namespace {

// Constexpr so that the check below can run at compile time. Peeking and starting the transmitter
// go to the shared unsupported versions.
constexpr DriverTable kFossilOperations = {
    .OpenPortWith = fossil::OpenPortWith,
    .OpenPort = fossil::OpenPort,
    .ClosePort = fossil::ClosePort,
    .SetLine = fossil::SetLine,
    .GetLine = fossil::GetLine,
    .SetModemControl = fossil::SetModemControl,
    .GetModemControl = fossil::GetModemControl,
    .GetChar = fossil::GetChar,
    .PeekChar = unsupported::PeekChar,
    .PutChar = fossil::PutChar,
    .StartTransmit = unsupported::StartTransmit,
    .CharReady = fossil::CharReady,
    .TransmitReady = fossil::TransmitReady,
    .SendBreak = fossil::SendBreak,
    .ActivatePort = fossil::ActivatePort,
    .DeactivatePort = fossil::DeactivatePort,
    .SaveUartState = fossil::SaveUartState,
    .RestoreUartState = fossil::RestoreUartState,
    .ReportError = ReportError,
    .GetLineStatus = fossil::GetLineStatus,
    .GetModemStatus = fossil::GetModemStatus,
    .SetHardwareFlow = fossil::SetHardwareFlow,
    .HardwareFlowState = fossil::HardwareFlowState,
    .SetSoftwareFlow = fossil::SetSoftwareFlow,
    .SoftwareFlowState = fossil::SoftwareFlowState,
    .SetFlowChars = fossil::SetFlowChars,
    .BufferStatus = fossil::BufferStatus,
    .FlushBuffers = fossil::FlushBuffers,
    .SetPortResources = fossil::SetPortResources,
};
static_assert(IsCompleteDriverTable(kFossilOperations), "every FOSSIL operation is in the table");

}  // namespace

// Copies the whole table, so later calls through ActiveDriver come here; open ports keep their own
// CloseProc.
void InstallFossilDriver() { ActiveDriver = kFossilOperations; }

// Clears what earlier calls left in the block, including the flags word that PutChar tests.
void ResetFossilDriver() { fossil::Block = platform::Registers{}; }
