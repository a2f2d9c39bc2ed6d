// The far side of a serial line: what an emulated UART or FOSSIL port talks
// to. A back end hands over the bytes that came in (each stamped with the
// moment it was there to be received), takes the bytes the port has sent
// whole, reports the modem lines it drives and is told the ones the port
// drives. Times are the machine's, in nanoseconds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/host/host_serial.h"
#include "platform/uart_registers.h"

namespace platform {
namespace host {

// The lines the far end drives, in the modem status register's bits.
constexpr uint8_t kLineCts = uart::kCtsBit;
constexpr uint8_t kLineDsr = uart::kDsrBit;
constexpr uint8_t kLineRi = uart::kRingBit;
constexpr uint8_t kLineDcd = uart::kDcdBit;

// Receive errors a byte can come with, in LSR's bit positions.
constexpr uint8_t kLineOverrun = uart::kOverrunBit;  // a byte before this one was lost
constexpr uint8_t kLineParity = uart::kParityBit;
constexpr uint8_t kLineFraming = uart::kFramingBit;

// The events a line's wait asks for, numbered as poll(2) numbers them.
constexpr short kLinePollInput = 0x001;
constexpr short kLinePollOutput = 0x004;

struct IncomingByte {
  uint8_t value;
  bool isBreak;        // a break condition: arrives as 00h with BI and FE
  uint64_t readyAt;    // when it was there to be received
  uint8_t errors = 0;  // kLineOverrun, kLineParity, kLineFraming
};

// The room a line must have for a port to hand it one more byte: a protocol
// may send one byte as two.
constexpr size_t kRoomForAnyByte = 2;

class LineBackEnd {
 public:
  virtual ~LineBackEnd() = default;

  // The oldest byte not yet taken, or false when none.
  virtual bool PeekIncoming(IncomingByte* byte) = 0;
  virtual void DropIncoming() = 0;
  // A byte the port has finished sending.
  virtual void Outgoing(uint8_t byte) = 0;
  // Room left for the port's bytes in a queue of unsent output that loses
  // what comes past its limit (a line without one has room for all): a
  // protocol that sends one byte as two sends both or neither.
  virtual size_t OutgoingRoom() { return SIZE_MAX; }
  // Bytes the port has finished sending, many at once: each as Outgoing
  // takes it, while the line has room for one more. The count taken; the
  // rest stays with the port.
  virtual size_t OutgoingBlock(const uint8_t* bytes, size_t count) {
    size_t taken = 0;
    while (taken < count && OutgoingRoom() >= kRoomForAnyByte) Outgoing(bytes[taken++]);
    return taken;
  }
  // Bytes of the line's own protocol (a telnet negotiation), sent whole:
  // the limit on the port's bytes does not stop them.
  virtual void OutgoingProtocol(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) Outgoing(bytes[i]);
  }
  // CTS, DSR, RI and DCD in MSR's bit positions (kLine...).
  virtual uint8_t ModemInputs() = 0;
  virtual void SetModemOutputs(bool dtr, bool rts) = 0;
  virtual void SetLineFormat(const LineFormat&) {}
  virtual void SetBreak(bool) {}
  // Whether the far end is a serial line at the port's rate (a host serial
  // device, a test's modem), so that each character takes its time there;
  // a socket, pipe or pty takes bytes as fast as it can.
  virtual bool KeepsRate() { return false; }
  // A line that translates the caller's character set takes a new one and
  // says true; every other line passes code page 437 as it is.
  virtual bool SetCharset(LineCharset) { return false; }
  virtual LineCharset Charset() { return LineCharset::Cp437; }
  // The program ends the call (a sysop's hang-up): a connection is shut for
  // both ends, so the caller is cut off. A line whose carrier comes from a
  // modem is hung up by DTR instead and ignores this.
  virtual void EndCall() {}

  // For waits: the descriptor to poll (-1 for none) and the events wanted
  // now (POLLIN only while the back end has room to take input, so a full
  // back end never makes a wait return at once).
  virtual int PollDescriptor(short*) { return -1; }
  // What a poll of that descriptor found at machine time `now` (its
  // revents, 0 for nothing): a line reads its descriptor only once a poll
  // has found it readable.
  virtual void Polled(short, uint64_t) {}
  // Moves data between the descriptor and the back end's queues, without
  // blocking; `now` stamps what comes in. Input is read only when a poll
  // has said there is some (a line not polled for a while looks itself).
  virtual void Service(uint64_t) {}
  // The program is about to wait: what the line holds of its output goes to
  // the descriptor now (between waits a line sends when a chunk is full or
  // a millisecond has passed, not at every look).
  virtual void SendQueued() {}
  // The caller is gone though the descriptor may stay open (the BBS said
  // so by a hang-up signal): output not sent yet is dropped and no more is
  // taken, so that closing the line waits for none.
  virtual void Abandon() {}
  // A line that waits for its caller (a listening socket) waits at most
  // `milliseconds` for one; others have theirs already.
  virtual void AwaitCaller(int) {}
};

}  // namespace host
}  // namespace platform
