// The emulated FOSSIL driver (revision 5) on INT 14h. Each port it serves has
// an input and an output buffer between the program and the line; the line
// moves characters at the rate set with function 00h, or as fast as it takes
// them (LinePace). Ports are numbered as
// DX gives them (0 is COM1); a port without a line is not served, so its
// initialisation answers nothing, as the plain BIOS would.
#include "platform/host/devices/fossil_model.h"

#include <map>
#include <memory>

#include "platform/fossil_calls.h"
#include "platform/host/devices/charset_line.h"
#include "platform/host/devices/line_settings.h"
#include "platform/host/devices/line_timing.h"
#include "platform/host/devices/machine_events.h"
#include "platform/host/devices/machine_time.h"
#include "platform/host/devices/ring.h"
#include "platform/host/devices/serial_registry.h"
#include "platform/host/devices/test_peer.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_serial.h"
#include "platform/screen.h"
#include "platform/tick.h"
#include "platform/uart_registers.h"

namespace platform {
namespace host {
namespace {

constexpr uint8_t kFossilRevision = 5;
constexpr uint8_t kDriverRevision = 1;
constexpr uint16_t kBufferSize = 4096;
constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;
constexpr uint8_t kScreenWidth = 80;
// A wait for room or for a character gives up after this long, with the
// timeout bit (AH bit 7) set, so a line that never moves cannot hang the
// program.
constexpr uint64_t kWaitLimitNs = 60ull * 1000000000u;

// The driver's identification, in far memory where 1Bh points at it.
constexpr uint16_t kIdSegment = 0xC900;
constexpr uint16_t kIdOffset = 0x0000;
constexpr char kIdText[] = "GANTRY host FOSSIL, revision 5";

typedef Ring<uint8_t, kBufferSize> ByteRing;

struct FossilPort {
  std::unique_ptr<LineBackEnd> line;
  ByteRing input;
  ByteRing output;
  uint8_t lineByte = 0x23;  // 38400 baud, no parity, 1 stop bit, 8 data bits
  bool active = false;
  bool dtr = false;
  uint8_t flowControl = 0;
  bool heldByXoff = false;  // the far end sent XOFF
  bool sentXoff = false;    // we asked the far end to pause
  bool sending = false;
  uint8_t sendingValue = 0;
  uint64_t sendDoneAt = 0;
  LineReceiver receiver;
  uint64_t now = 0;
  bool paced = true;  // characters take their time on the line (LinePace::Rate)
};

struct FossilState {
  bool installed = false;
  std::map<uint16_t, std::unique_ptr<FossilPort>> ports;
};
FossilState fossil;

// Every rate of the baud codes divides the UART clock of 115200 evenly.
uint32_t BaudOf(const FossilPort& p) { return fossil::kBaudByCode[p.lineByte >> fossil::kBaudCodeShift]; }

uint16_t DivisorOf(const FossilPort& p) { return static_cast<uint16_t>(uart::kDivisorClock / BaudOf(p)); }

uint8_t DataBitsOf(const FossilPort& p) {
  return static_cast<uint8_t>(5 + (p.lineByte & fossil::kDataBitsBits));
}

uint64_t CharacterNs(const FossilPort& p) {
  if (!p.paced) return 0;
  uint8_t stopHalves = (p.lineByte & fossil::kTwoStopBits) ? 4 : 2;
  bool parity = (p.lineByte & fossil::kParityOn) != 0;
  return CharacterNanoseconds(CharacterFrame{DataBitsOf(p), parity, stopHalves}, DivisorOf(p));
}

LineFormat FormatOf(const FossilPort& p) {
  LineFormat format{};
  format.divisor = DivisorOf(p);
  format.baud = BaudOf(p);
  format.dataBits = DataBitsOf(p);
  format.parity = (p.lineByte & fossil::kParityOn) ? ((p.lineByte & fossil::kEvenParity) ? 'E' : 'O') : 'N';
  format.stopBits = (p.lineByte & fossil::kTwoStopBits) ? 2 : 1;
  format.breakOn = false;
  return format;
}

bool RtsOn(const FossilPort& p) {
  return !((p.flowControl & fossil::kCtsRts) && p.input.Count() >= kBufferSize * 3 / 4);
}

void TellOutputs(FossilPort& p) { p.line->SetModemOutputs(p.dtr, RtsOn(p)); }

bool OutputHeld(FossilPort& p) {
  if ((p.flowControl & fossil::kObeyXonXoff) && p.heldByXoff) return true;
  return (p.flowControl & fossil::kCtsRts) && !(p.line->ModemInputs() & kLineCts);
}

// The next byte to go out: a flow-control request first, then the buffer.
bool TakeNextToSend(FossilPort& p, uint8_t* value) {
  if ((p.flowControl & fossil::kSendXonXoff)) {
    bool wantPause = p.input.Count() >= kBufferSize * 3 / 4;
    bool wantResume = p.sentXoff && p.input.Count() < kBufferSize / 4;
    if ((wantPause && !p.sentXoff) || wantResume) {
      *value = wantResume ? kXon : kXoff;
      p.sentXoff = !wantResume;
      return true;
    }
  }
  if (p.output.Count() == 0 || OutputHeld(p)) return false;
  *value = p.output.Pop();
  return true;
}

uint64_t ArrivalAt(FossilPort& p) {
  if (p.input.Full()) return kNever;
  return p.receiver.NextArrivalAt(p.line.get(), CharacterNs(p));
}

void Arrive(FossilPort& p, uint64_t at) {
  IncomingByte byte;
  if (!p.receiver.TakeArrival(p.line.get(), at, &byte)) return;
  uint8_t value = byte.isBreak ? 0 : byte.value;
  if ((p.flowControl & fossil::kObeyXonXoff) && (value == kXoff || value == kXon)) {
    p.heldByXoff = value == kXoff;
    return;
  }
  p.input.Push(value);
  TellOutputs(p);
}

void StartSending(FossilPort& p) {
  uint8_t value;
  // A line that is not paced takes a byte only with room for it (two: a
  // telnet line sends a 0xFF as two bytes).
  if (!p.paced && p.line->OutgoingRoom() < 2) return;
  if (p.sending || !TakeNextToSend(p, &value)) return;
  p.sending = true;
  p.sendingValue = value;
  p.sendDoneAt = p.now + CharacterNs(p);
}

// The next moment the port has to be worked through, each character on its own.
uint64_t NextStepOf(FossilPort& p) {
  uint64_t next = p.sending ? p.sendDoneAt : kNever;
  uint64_t arrival = ArrivalAt(p);
  return arrival < next ? arrival : next;
}

// For waits: when the output next changes what a program can see (room in
// a full buffer, the buffer gone empty); the characters in between need no
// wake-up each.
uint64_t NextEventOf(void* ctx) {
  auto* p = static_cast<FossilPort*>(ctx);
  uint64_t next = kNever;
  if (p->sending) {
    bool eachCounts = p->output.Full() || p->output.Count() == 0 || OutputHeld(*p) ||
                      (p->flowControl & fossil::kSendXonXoff);
    next = eachCounts ? p->sendDoneAt : p->sendDoneAt + p->output.Count() * CharacterNs(*p);
  }
  uint64_t arrival = ArrivalAt(*p);
  return arrival < next ? arrival : next;
}

void AdvancePort(void* ctx, uint64_t when) {
  auto* p = static_cast<FossilPort*>(ctx);
  for (;;) {
    StartSending(*p);
    uint64_t next = NextStepOf(*p);
    if (next > when) break;
    if (next > p->now) p->now = next;
    if (p->sending && p->sendDoneAt <= next) {
      p->sending = false;
      p->line->Outgoing(p->sendingValue);
    }
    if (ArrivalAt(*p) <= next) Arrive(*p, next);
  }
  if (when > p->now) p->now = when;
  StartSending(*p);
}

LineBackEnd* LineOf(void* ctx) { return static_cast<FossilPort*>(ctx)->line.get(); }

void CatchUpWithMachine(FossilPort& p) {
  p.line->Service(MachineNanoseconds());
  AdvancePort(&p, MachineNanoseconds());
}

uint8_t LowByte(uint16_t w) { return static_cast<uint8_t>(w); }
void SetAx(Registers& r, uint8_t high, uint8_t low) { r.ax = static_cast<uint16_t>((high << 8) | low); }

uint16_t Status(FossilPort& p) {
  uint8_t line = 0;
  if (p.input.Count() > 0) line |= fossil::kDataReady;
  // The overrun bit stays clear: a full input buffer leaves bytes on the line.
  if (!p.output.Full()) line |= fossil::kRoomForOutput;
  if (p.output.Count() == 0 && !p.sending) line |= fossil::kOutputEmpty;
  uint8_t modem =
      static_cast<uint8_t>((p.line->ModemInputs() & fossil::kModemLineBits) | fossil::kModemAlwaysSet);
  return static_cast<uint16_t>((line << 8) | modem);
}

// Waits in the machine until `ready` holds or the wait limit passes.
template <typename Ready>
bool WaitFor(FossilPort& p, Ready ready) {
  uint64_t giveUpAt = MachineNanoseconds() + kWaitLimitNs;
  CatchUpWithMachine(p);
  if (CatchingUp()) return ready();  // inside an interrupt handler no time can pass
  while (!ready()) {
    if (MachineNanoseconds() >= giveUpAt) return false;
    IdleUntilNextEvent();
    CatchUpWithMachine(p);
  }
  return true;
}

void CopyDriverInfo(FossilPort& p, Registers& r) {
  uint8_t info[fossil::kInfoLength] = {};
  uint32_t id = (static_cast<uint32_t>(kIdSegment) << 16) | kIdOffset;
  uint16_t words[] = {sizeof info, 0,
                      0,           0,
                      kBufferSize, static_cast<uint16_t>(kBufferSize - p.input.Count()),
                      kBufferSize, static_cast<uint16_t>(kBufferSize - p.output.Count())};
  info[fossil::kInfoStructureSize] = LowByte(words[0]);
  info[fossil::kInfoStructureSize + 1] = static_cast<uint8_t>(words[0] >> 8);
  info[fossil::kInfoFossilRevision] = kFossilRevision;
  info[fossil::kInfoDriverRevision] = kDriverRevision;
  for (int n = 0; n < 4; ++n) info[fossil::kInfoIdPointer + n] = static_cast<uint8_t>(id >> (8 * n));
  for (int n = 4; n < 8; ++n) {
    info[n * 2] = LowByte(words[n]);
    info[n * 2 + 1] = static_cast<uint8_t>(words[n] >> 8);
  }
  info[fossil::kInfoScreenWidth] = kScreenWidth;
  info[fossil::kInfoScreenHeight] = kScreenRows;
  info[fossil::kInfoBaud] = p.lineByte & fossil::kBaudCodeBits;
  uint16_t count = r.cx < sizeof info ? r.cx : static_cast<uint16_t>(sizeof info);
  uint8_t* buffer = ResolveFarBuffer(r.es, r.di, count);
  if (buffer == nullptr) {
    r.ax = 0;
    return;
  }
  for (uint16_t n = 0; n < count; ++n) buffer[n] = info[n];
  r.ax = count;
}

void BlockRead(FossilPort& p, Registers& r) {
  uint16_t count = r.cx < p.input.Count() ? r.cx : p.input.Count();
  uint8_t* buffer = ResolveFarBuffer(r.es, r.di, count);
  if (buffer == nullptr) {
    r.ax = 0;
    return;
  }
  for (uint16_t n = 0; n < count; ++n) buffer[n] = p.input.Pop();
  TellOutputs(p);
  r.ax = count;
}

void Service(void*, Registers& r) {
  uint8_t function = static_cast<uint8_t>(r.ax >> 8);
  auto found = fossil.ports.find(r.dx);
  if (found == fossil.ports.end()) return;  // not a port this driver serves
  FossilPort& p = *found->second;
  CatchUpWithMachine(p);
  switch (function) {
    case fossil::kSetLine:
      p.lineByte = LowByte(r.ax);
      p.line->SetLineFormat(FormatOf(p));
      r.ax = Status(p);
      break;
    case fossil::kTransmitWithWait: {
      uint8_t value = LowByte(r.ax);
      bool room = WaitFor(p, [&p] { return !p.output.Full(); });
      if (room) p.output.Push(value);
      CatchUpWithMachine(p);
      r.ax = Status(p);
      if (!room) r.ax |= fossil::kTimedOut << 8;
      break;
    }
    case fossil::kReceiveWithWait: {
      bool got = WaitFor(p, [&p] { return p.input.Count() > 0; });
      if (got) {
        SetAx(r, 0, p.input.Pop());
        TellOutputs(p);
      } else {
        r.ax = fossil::kTimedOut << 8;
      }
      break;
    }
    case fossil::kRequestStatus:
      r.ax = Status(p);
      break;
    case fossil::kInitialise:
      p.active = true;
      p.dtr = true;
      TellOutputs(p);
      r.ax = fossil::kFossilPresent;
      r.bx = static_cast<uint16_t>((kFossilRevision << 8) | fossil::kHighestService);
      break;
    case fossil::kDeinitialise:  // DTR stays as it is
      p.active = false;
      break;
    case fossil::kSetDtr:
      p.dtr = LowByte(r.ax) != 0;
      TellOutputs(p);
      break;
    case fossil::kFlushOutput:
      WaitFor(p, [&p] { return p.output.Count() == 0 && !p.sending; });
      break;
    case fossil::kPurgeOutput:
      p.output.Clear();
      break;
    case fossil::kPurgeInput:
      p.input.Clear();
      TellOutputs(p);
      break;
    case fossil::kTransmitNoWait:
      if (p.output.Full()) {
        r.ax = 0;
      } else {
        p.output.Push(LowByte(r.ax));
        CatchUpWithMachine(p);
        r.ax = 1;
      }
      break;
    case fossil::kPeek:
      r.ax = p.input.Count() > 0 ? p.input.Front() : 0xFFFF;
      break;
    case fossil::kFlowControl:
      p.flowControl = LowByte(r.ax);
      if (!(p.flowControl & fossil::kObeyXonXoff)) p.heldByXoff = false;
      TellOutputs(p);
      break;
    case fossil::kReadBlock:  // without waiting
      BlockRead(p, r);
      break;
    case fossil::kSetBreak:  // on or off
      p.line->SetBreak(LowByte(r.ax) != 0);
      break;
    case fossil::kDriverInfo:
      CopyDriverInfo(p, r);
      break;
    default:
      break;
  }
  CatchUpWithMachine(p);
}

void WriteIdString() {
  for (uint16_t n = 0; n < sizeof kIdText; ++n)
    WriteFarByte(kIdSegment, static_cast<uint16_t>(kIdOffset + n), static_cast<uint8_t>(kIdText[n]));
}

void SetPortLine(uint16_t number, std::unique_ptr<LineBackEnd> line) {
  InstallFossil();
  auto found = fossil.ports.find(number);
  if (found != fossil.ports.end()) {
    RemoveClockedDevice(found->second.get());
    fossil.ports.erase(found);
  }
  auto port = std::make_unique<FossilPort>();
  port->line = std::move(line);
  port->paced = port->line->KeepsRate();
  port->now = MachineNanoseconds();
  port->line->SetLineFormat(FormatOf(*port));
  TellOutputs(*port);
  AddClockedDevice(ClockedDevice{port.get(), NextEventOf, AdvancePort, LineOf});
  fossil.ports[number] = std::move(port);
}

}  // namespace

void InstallFossil() {
  if (fossil.installed) return;
  fossil.installed = true;
  WriteIdString();
  SetInterruptHandler(fossil::kFossilInterrupt, Service, nullptr);
}

void RemoveFossil() {
  if (fossil.installed) SetInterruptHandler(fossil::kFossilInterrupt, nullptr, nullptr);
  fossil.installed = false;
  RemoveFossilPorts();
}

bool FossilInstalled() { return fossil.installed; }

void RemoveFossilPorts() {
  for (auto& entry : fossil.ports) RemoveClockedDevice(entry.second.get());
  fossil.ports.clear();
}

LineBackEnd* FossilLineOf(uint16_t port) {
  auto found = fossil.ports.find(port);
  return found == fossil.ports.end() ? nullptr : found->second->line.get();
}

TestPeer* AttachFossilTestPeer(uint16_t port) {
  auto peer = std::make_unique<TestPeer>();
  TestPeer* raw = peer.get();
  SetPortLine(port, std::move(peer));
  return raw;
}

void SetFossilCharset(uint16_t port, LineCharset charset) {
  auto found = fossil.ports.find(port);
  if (found == fossil.ports.end() || found->second->line->SetCharset(charset)) return;
  FossilPort& p = *found->second;
  AdvancePort(&p, MachineNanoseconds());
  p.line = TranslateCharset(std::move(p.line));
  p.line->SetCharset(charset);
}

void SetFossilPace(uint16_t port, LinePace pace) {
  auto found = fossil.ports.find(port);
  if (found == fossil.ports.end()) return;
  AdvancePort(found->second.get(), MachineNanoseconds());
  found->second->paced = pace == LinePace::Rate;
}

bool AttachFossilLine(uint16_t port, const std::string& setting, std::string* error) {
  std::unique_ptr<LineBackEnd> line = OpenLine(setting, error);
  if (!line) return false;
  SetPortLine(port, std::move(line));
  return true;
}

}  // namespace host
}  // namespace platform
