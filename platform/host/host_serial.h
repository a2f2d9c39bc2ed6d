// Host-only view of the emulated PC's serial hardware: UARTs on the I/O bus,
// the two interrupt controllers, an emulated FOSSIL driver on INT 14h, and the
// lines behind them (a test peer, TCP, a pty, a host serial device or an
// inherited descriptor). Tests build the hardware they need through these
// calls; a program gets what the GANTRY_COM<n> and GANTRY_FOSSIL settings
// describe (AttachConfiguredSerialDevices). ResetMachine removes all of it.
//
// Time: characters move at the rate the divisor and line format give, on the
// host's clock, or as fast as the line takes them (LinePace). Under SetFixedClock nothing moves until a
// platform wait or RunMachineFor lets emulated time pass, so a test steps the line exactly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace platform {
namespace host {

// ---------------------------------------------------------------------------
// UARTs

enum class UartModel : uint8_t {
  Uart8250B,   // no FIFO, no scratch register
  Uart16450,   // also the 8250A: a scratch register, no FIFO
  Uart16550,   // FIFO bits of IIR read 10 when enabled: the FIFO is unusable
  Uart16550A,  // working 16-byte FIFOs, trigger levels, character timeout
};

struct EmulatedUart;  // a UART on the bus; owned by the machine
struct TestPeer;      // a test's end of a line; owned by what it is attached to

// Puts a UART of `model` on the bus at `base` .. base + 7, its interrupt line
// (gated by OUT2) wired to `irq` of the interrupt controllers, which come
// onto the bus with it. Its line is idle (no carrier, nothing arrives) until
// a back end is attached. Null when a port in the range is taken.
EmulatedUart* AddUart(UartModel model, uint16_t base, uint8_t irq);
// How many bytes a program has written into the UART's full holding
// register (or full transmit FIFO) since it was added: each one was lost.
uint32_t UartBytesOverwritten(const EmulatedUart* uart);
// Takes the UART off the bus and closes its line.
void RemoveUart(EmulatedUart* uart);
// The UART at `base`, or null.
EmulatedUart* UartAt(uint16_t base);

// Puts a test peer on the UART's line in place of whatever was there.
TestPeer* AttachTestPeer(EmulatedUart* uart);
// AddUart followed by AttachTestPeer; null when the ports are taken.
TestPeer* AddUartWithTestPeer(UartModel model, uint16_t base, uint8_t irq);

// Binds the UART's line to the back end a setting names (the forms of
// GANTRY_COM<n>, see LineSettingHelp). False, with a reason in `error`,
// when the setting is malformed or the line cannot be opened.
bool AttachLine(EmulatedUart* uart, const std::string& setting, std::string* error);

// How characters move between a port and its line: `Rate`, each one in the
// character time the divisor and line format give (a serial line, a modem);
// `Line`, as fast as the line takes them (a socket, pipe or pty), the
// receiver taking a byte whenever it has room and the transmitter holding
// its byte while the line has no room for it. A line attached to a port
// starts at the pace of its kind: `Rate` on a serial device and a test
// peer, `Line` on every other.
enum class LinePace : uint8_t { Rate, Line };
void SetUartPace(EmulatedUart* uart, LinePace pace);

// The character set of the caller's terminal on a port's line. `Cp437`:
// bytes pass as they are. `Utf8`: each byte 80h-FFh the port sends, and
// each of the code page's symbols in the control range other than the
// control bytes a terminal acts on (NUL, BEL, BS, TAB, LF, FF, CR, XON,
// XOFF, ESC, DEL), goes out as the UTF-8 of its code page 437 character,
// bytes inside an ANSI sequence as they are; from the caller, a UTF-8
// character becomes its code page 437 byte, or "?" where the code page
// has none, and a broken, overlong or cut sequence becomes one "?".
// `Detect`: bytes pass as they are until the program has found out what
// the terminal takes and sets `Cp437` or `Utf8`.
enum class LineCharset : uint8_t { Cp437, Utf8, Detect };
// Puts the translation in front of the UART's line (once) and sets it;
// nothing on an idle port.
void SetUartCharset(EmulatedUart* uart, LineCharset charset);

// ---------------------------------------------------------------------------
// The test peer: the far end of the line, as a caller's modem would be.

enum class ModemLine : uint8_t { Dcd, Cts, Dsr, Ri };

struct ModemOutputs {
  bool dtr;
  bool rts;
};

// The line as the port has set it: what the far end must match.
struct LineFormat {
  uint16_t divisor;  // 0 when never set
  uint32_t baud;     // 115200 / divisor, 0 for a divisor of 0
  uint8_t dataBits;  // 5..8
  char parity;       // 'N' none, 'O' odd, 'E' even, 'M' mark, 'S' space
  uint8_t stopBits;  // 1 or 2
  bool breakOn;      // the port is sending a break
};

// Queues bytes to the port. Each arrives one character time after the one
// before (the first one character time from now), at the rate the port is
// set to; a receiver that is full when a byte arrives overruns.
void PeerInject(TestPeer* peer, const std::vector<uint8_t>& bytes);
void PeerInject(TestPeer* peer, const std::string& text);
// Queues a break: it arrives as a 00h byte with break and framing error.
void PeerInjectBreak(TestPeer* peer);
// Queues one byte that arrives with a receive error: a parity or framing
// error belongs to the byte; an overrun says a byte before it was lost on
// the way in. The UART shows it in its line status, as a real one would.
enum class LineError : uint8_t { Overrun, Parity, Framing };
void PeerInjectWithError(TestPeer* peer, uint8_t value, LineError error);
// Bytes queued by PeerInject that have not yet reached the port.
size_t PeerPendingBytes(const TestPeer* peer);
// Every byte the port has sent whole (shifted out) since the last call.
std::vector<uint8_t> PeerTakeSent(TestPeer* peer);
std::string PeerTakeSentText(TestPeer* peer);
// Raises or drops a modem line the peer drives. All four start low.
void PeerSetLine(TestPeer* peer, ModemLine line, bool high);
// DTR and RTS as the port drives them.
ModemOutputs PeerOutputs(const TestPeer* peer);
LineFormat PeerLineFormat(const TestPeer* peer);

// ---------------------------------------------------------------------------
// The interrupt controllers (8259A, master at 20h/21h, slave at A0h/A1h
// cascaded through IRQ 2). AddUart, HookIrq and AttachConfiguredSerialDevices
// put them on the bus; a test of the controllers alone calls this.

void AttachInterruptControllers();

// Drives an IRQ input the way a device of the test's own would.
void SetIrqLine(uint8_t irq, bool high);

// Every vector the controllers delivered to the processor, in order, since
// the last ClearDeliveredVectors (the first 65536 of them). A vector that holds a hardware-interrupt
// stub runs its handler and then the stub's end-of-interrupt; a vector still
// at its BIOS default gets the BIOS's end-of-interrupt; any other is logged
// only (no code there to run).
const std::vector<uint8_t>& DeliveredVectors();
void ClearDeliveredVectors();

// ---------------------------------------------------------------------------
// Time

// Lets `microseconds` of emulated time pass, as a platform wait does:
// characters move and interrupts are delivered as they fall due. On the
// fixed clock the virtual time moves; on the real clock this waits.
void RunMachineFor(uint64_t microseconds);
// The emulated time in microseconds (from the host's clock, finer where the
// fixed clock has been stepped by less than a millisecond).
uint64_t MachineMicroseconds();

// ---------------------------------------------------------------------------
// The emulated FOSSIL driver (revision 5, INT 14h, ports numbered as DX
// gives them: 0 is COM1).

// Answers INT 14h from now on (SetInterruptHandler(0x14, ...)).
void InstallFossil();
// INT 14h is the plain BIOS service again; the FOSSIL's lines are closed.
void RemoveFossil();
bool FossilInstalled();
// Installs the FOSSIL if needed and puts a test peer on its port `port`.
TestPeer* AttachFossilTestPeer(uint16_t port);
// As AttachLine, for FOSSIL port `port`.
bool AttachFossilLine(uint16_t port, const std::string& setting, std::string* error);
// As SetUartPace, for FOSSIL port `port` (nothing when it is not served).
void SetFossilPace(uint16_t port, LinePace pace);
// As SetUartCharset, for FOSSIL port `port` (nothing when it is not served).
void SetFossilCharset(uint16_t port, LineCharset charset);

// ---------------------------------------------------------------------------
// Settings: the line back ends a program's ports are bound to.

// What GANTRY_COM<n> and GANTRY_FOSSIL_COM<n> accept, one line per form.
const char* LineSettingHelp();

// Attaches what the environment asks for: the interrupt controllers, a UART
// for each GANTRY_COM<n> (n = 1..4, at 3F8h/2F8h/3E8h/2E8h, IRQ 4/3/4/3,
// model GANTRY_COM<n>_UART, default 16550A, set up as a BBS leaves a port:
// GANTRY_COM<n>_BAUD, default 38400, 8N1, DTR and RTS up) and the FOSSIL
// when a GANTRY_FOSSIL_COM<n> is set or GANTRY_FOSSIL=1 (never with
// GANTRY_FOSSIL=0); writes the COM base words of the BIOS data area. A line
// that listens for its caller holds the start until one connects (a minute
// at most). A setting that cannot be honoured is reported on stderr and its
// port left out. Called when a program starts.
void AttachConfiguredSerialDevices();

// Removes every UART, the FOSSIL and the interrupt controllers, closing
// their lines (ResetMachine calls this).
void RemoveSerialDevices();

}  // namespace host
}  // namespace platform
