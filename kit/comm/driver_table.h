// The communications layer as the rest of the kit sees it: one process-wide
// table of 29 replaceable port operations, filled by one driver at a time
// (the UART driver, the FOSSIL driver, or the not-supported set), and one
// result word shared by all ports.
#pragma once
#include "platform/types.h"

struct PortRecord;               // kit/comm/port_record.h
struct UartState;                // kit/comm/port_record.h
typedef PortRecord* PortHandle;  // empty (null) while no port is open

struct DriverTable {
  void (*OpenPortWith)(PortHandle& handle, uint8_t portNumber, uint32_t baud, uint8_t parity,
                       uint8_t dataBits, uint8_t stopBits, uint16_t inSize, uint16_t outSize,
                       uint16_t options);
  void (*OpenPort)(PortHandle& handle, uint8_t portNumber, uint16_t inSize, uint16_t outSize);
  void (*ClosePort)(PortHandle& handle);
  void (*SetLine)(PortRecord* port, uint32_t baud, uint8_t parity, uint8_t dataBits, uint8_t stopBits);
  void (*GetLine)(PortRecord* port, uint32_t& baud, uint8_t& parity, uint8_t& dataBits, uint8_t& stopBits,
                  bool fromDevice);
  void (*SetModemControl)(PortRecord* port, bool dtr, bool rts);
  void (*GetModemControl)(PortRecord* port, bool& dtr, bool& rts);
  void (*GetChar)(PortRecord* port, uint8_t& ch);
  void (*PeekChar)(PortRecord* port, uint8_t& ch, uint16_t position);
  void (*PutChar)(PortRecord* port, uint8_t ch);
  void (*StartTransmit)(PortRecord* port);
  bool (*CharReady)(PortRecord* port);
  bool (*TransmitReady)(PortRecord* port);
  void (*SendBreak)(PortRecord* port);
  void (*ActivatePort)(PortRecord* port, bool hookVector);
  void (*DeactivatePort)(PortRecord* port, bool restoreVector);
  void (*SaveUartState)(PortRecord* port, UartState& state);
  void (*RestoreUartState)(PortRecord* port, UartState& state);
  void (*ReportError)(uint16_t code, PortRecord* port);
  uint8_t (*GetLineStatus)(PortRecord* port);
  uint8_t (*GetModemStatus)(PortRecord* port);
  void (*SetHardwareFlow)(PortRecord* port, bool enable, uint16_t stopAt, uint16_t resumeAt,
                          uint16_t options);
  uint8_t (*HardwareFlowState)(PortRecord* port);
  void (*SetSoftwareFlow)(PortRecord* port, bool enable, uint16_t stopAt, uint16_t resumeAt,
                          uint16_t options);
  uint8_t (*SoftwareFlowState)(PortRecord* port);
  void (*SetFlowChars)(PortRecord* port, uint8_t xon, uint8_t xoff, bool resume);
  void (*BufferStatus)(PortRecord* port, uint16_t& inFree, uint16_t& outFree, uint16_t& inUsed,
                       uint16_t& outUsed);
  void (*FlushBuffers)(PortRecord* port, bool input, bool output);
  void (*SetPortResources)(uint8_t portNumber, uint16_t base, uint8_t irq, uint8_t vector);
};

// Whether every one of the 29 entries holds an operation. Each driver writes
// its set as one constant table with designated entries (the compiler keeps
// them in table order) and checks it with this at compile time, so a
// forgotten entry is a build error, not a null call at run time.
constexpr bool IsCompleteDriverTable(const DriverTable& t) {
  return t.OpenPortWith && t.OpenPort && t.ClosePort && t.SetLine && t.GetLine && t.SetModemControl &&
         t.GetModemControl && t.GetChar && t.PeekChar && t.PutChar && t.StartTransmit && t.CharReady &&
         t.TransmitReady && t.SendBreak && t.ActivatePort && t.DeactivatePort && t.SaveUartState &&
         t.RestoreUartState && t.ReportError && t.GetLineStatus && t.GetModemStatus && t.SetHardwareFlow &&
         t.HardwareFlowState && t.SetSoftwareFlow && t.SoftwareFlowState && t.SetFlowChars &&
         t.BufferStatus && t.FlushBuffers && t.SetPortResources;
}
static_assert(sizeof(DriverTable) == 29 * sizeof(void (*)()), "the table has 29 entries");

extern DriverTable ActiveDriver;  // the table every port operation goes through
extern PortHandle KitPort;        // the kit's one port handle

// CommResult codes.
enum : uint16_t {
  kCommOk = 0,
  kCommNoMemory = 8,       // no memory for a record or buffer
  kCommNoFreeSlot = 2900,  // no free port slot or (UART) interrupt entry
  kCommOverrun = 2901,     // receive errors, reported plus kCommReportedOffset
  kCommParityError = 2902,
  kCommFramingError = 2903,
  kCommReceiveOverflow = 2921,  // received characters lost on a full buffer
  kCommNoCharacter = 2922,
  kCommNoFossil = 2950,
  kCommFossilLineRefused = 8900,
  kCommBadBufferSize = 8901,  // outside 10..65521
  kCommFossilBadBaud = 8903,
  kCommFossilFlowNeedsBoth = 8904,
  kCommNotSupported = 8905,  // not supported by the driver in the table
  kCommNoUart = 8906,
  kCommFossilBadParity = 8907,
  kCommTransmitFull = 12921,
  kCommNoCharacterReported = 12922,
  kCommFossilReceiveFailure = 12923,
  kCommBadFlowThresholds = 18901,
  kCommBadBaud = 18903,  // outside 110..115200
  kCommBadArgument = 18904,
  kCommNotWithFossil = 18911,
};
const uint16_t kCommReportedOffset = 10000;

// CommResult: 0 success, otherwise the code of the last failure.
uint16_t GetCommResult();
void SetCommResult(uint16_t code);

void InstallUnsupportedDriver();
void InstallFossilDriver();
void InstallUartDriver();

// The layer's own error report, the ReportError entry of both drivers: sets
// CommResult and calls the port's error handler unless it is the default.
void ReportError(uint16_t code, PortRecord* port);

bool CarrierDetect(PortRecord* port);
uint8_t ReadModemStatus(PortRecord* port, uint8_t keepMask);
uint16_t PortBaseAddress(PortRecord* port);
void SetPortOptions(PortRecord* port, uint16_t bits);
void ClearPortOptions(PortRecord* port, uint16_t bits);
void FlushInput(PortRecord* port);
// Puts as many of `count` bytes as the port takes now into its transmit
// buffer, in order, as PutChar puts each after a true TransmitReady; the
// count taken. Only the UART driver's ports take a block (its transmitter
// may send it as one where the line takes that): for others, and for a
// table whose PutChar is not the UART driver's, 0, and the bytes go one by
// one.
uint16_t PutBlock(PortRecord* port, const uint8_t* bytes, uint16_t count);
// The layer's exit step: closes every port still open, each by its own driver.
void CloseAllPorts();
// The layer's start-up: not-supported set, empty slots, CloseAllPorts as an
// exit step, then the FOSSIL and last the UART driver.
void CommInit();
// Everything the layer keeps as at program start: no operations in the table,
// no port, no modem record, CommResult 0, the slots and interrupt entries
// free, the port-number tables as defined, the FOSSIL's call registers clear.
// For a host that runs several programs in one process.
void ResetComm();
// The FOSSIL driver's call registers clear.
void ResetFossilDriver();

// The kit's calls by their own names, through the table.
inline void OpenPort(PortHandle& handle, uint8_t portNumber, uint16_t inSize, uint16_t outSize) {
  ActiveDriver.OpenPort(handle, portNumber, inSize, outSize);
}
inline void SetModemControl(PortRecord* port, bool dtr, bool rts) {
  ActiveDriver.SetModemControl(port, dtr, rts);
}
inline void PutChar(PortRecord* port, uint8_t ch) { ActiveDriver.PutChar(port, ch); }
inline bool CharReady(PortRecord* port) { return ActiveDriver.CharReady(port); }
inline bool TransmitReady(PortRecord* port) { return ActiveDriver.TransmitReady(port); }
