// The UARTs on the emulated PC's bus, and the machine-wide calls of the
// serial hardware: time, and taking everything away again.
#include <memory>
#include <vector>

#include "platform/host/devices/charset_line.h"
#include "platform/host/devices/fossil_model.h"
#include "platform/host/devices/interrupt_delivery.h"
#include "platform/host/devices/line_settings.h"
#include "platform/host/devices/machine_events.h"
#include "platform/host/devices/machine_time.h"
#include "platform/host/devices/serial_registry.h"
#include "platform/host/devices/test_peer.h"
#include "platform/host/devices/uart_model.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_serial.h"
#include "platform/machine.h"

namespace platform {
namespace host {

// Puts emulated UART chips on the machine's I/O ports and ties each to its interrupt line, its
// place in the event loop and the back end that carries its bytes. A UART's address is the context
// for its port handlers, interrupt callback and clocked device entry, so it must not move or be
// freed while those are registered. A port access first catches the machine up, then touches the
// chip at the moment that reached. Swapping a line or a pace likewise brings the chip up to the
// present first.
struct EmulatedUart {
  UartChip chip;
  uint16_t base = 0;
  uint8_t irq = 0;
  std::unique_ptr<LineBackEnd> line;
};

namespace {

constexpr uint16_t kUartPorts = 8;
// A read of the line status takes machine time, as it does on the ISA bus,
// so a wait bounded by a number of reads lasts as long as on a PC.
constexpr uint8_t kLineStatusOffset = 5;
constexpr uint64_t kBusReadNanoseconds = 1000;

// Holds pointers, so growth or an erase moves no UART and the registered contexts stay valid.
std::vector<std::unique_ptr<EmulatedUart>> uarts;

uint8_t ReadUart(void* ctx, uint16_t port) {
  auto* uart = static_cast<EmulatedUart*>(ctx);
  uint8_t offset = static_cast<uint8_t>(port - uart->base);
  if (offset == kLineStatusOffset) {
    // Spending the time has read the clock: the machine is synchronised at
    // the moment it reached, without a second reading.
    SpendMachineTime(kBusReadNanoseconds);
    SyncMachineForPortAccessAtLatestReading();
  } else {
    SyncMachineForPortAccess();
  }
  // Inside an interrupt handler the synchronisation returns at once, and this time is then the
  // moment of the event being worked through.
  return UartRead(uart->chip, offset, LatestMachineNanoseconds());
}

void WriteUart(void* ctx, uint16_t port, uint8_t value) {
  auto* uart = static_cast<EmulatedUart*>(ctx);
  SyncMachineForPortAccess();
  UartWrite(uart->chip, static_cast<uint8_t>(port - uart->base), value, LatestMachineNanoseconds());
}

void DriveUartIrq(void* ctx, bool high) {
  auto* uart = static_cast<EmulatedUart*>(ctx);
  SetIrqInput(Controllers(), uart->irq, high);
}

uint64_t UartNextEvent(void* ctx) { return UartNextEventAt(static_cast<EmulatedUart*>(ctx)->chip); }
void UartAdvance(void* ctx, uint64_t when) { UartAdvanceTo(static_cast<EmulatedUart*>(ctx)->chip, when); }
LineBackEnd* UartLine(void* ctx) { return static_cast<EmulatedUart*>(ctx)->line.get(); }
bool WaitCame(void* ctx) { return UartWaitCame(static_cast<EmulatedUart*>(ctx)->chip); }

void SetUartLine(EmulatedUart* uart, std::unique_ptr<LineBackEnd> line) {
  // What fell due before the change is worked through on the old line. The assignment below
  // destroys that line, so the chip must get the new pointer before it runs again.
  UartAdvanceTo(uart->chip, MachineNanoseconds());
  uart->line = std::move(line);
  UartAttachLine(uart->chip, uart->line.get());
}

}  // namespace

EmulatedUart* AddUart(UartModel model, uint16_t base, uint8_t irq) {
  AttachInterruptControllers();
  auto uart = std::make_unique<EmulatedUart>();
  // Registered first: if the ports can't be had, the UART is freed on return with nothing else
  // pointing to it.
  if (!RegisterIoDevice(base, kUartPorts, ReadUart, WriteUart, uart.get())) return nullptr;
  uart->base = base;
  uart->irq = irq;
  uart->chip.setIrq = DriveUartIrq;
  uart->chip.irqCtx = uart.get();
  ResetUart(uart->chip, model);
  uart->chip.now = MachineNanoseconds();
  AddClockedDevice(ClockedDevice{uart.get(), UartNextEvent, UartAdvance, UartLine, WaitCame});
  uarts.push_back(std::move(uart));
  return uarts.back().get();
}

void RemoveUart(EmulatedUart* uart) {
  for (size_t i = 0; i < uarts.size(); ++i) {
    if (uarts[i].get() != uart) continue;
    // Once the chip is gone nothing else would lower an input it left high.
    if (uart->chip.irqLine) SetIrqInput(Controllers(), uart->irq, false);
    UnregisterIoDevice(uart->base, kUartPorts);
    // Must come before the erase, which frees the UART and its line.
    RemoveClockedDevice(uart);
    uarts.erase(uarts.begin() + static_cast<long>(i));
    return;
  }
}

EmulatedUart* UartAt(uint16_t base) {
  for (const auto& uart : uarts)
    if (uart->base == base) return uart.get();
  return nullptr;
}

TestPeer* AttachTestPeer(EmulatedUart* uart) {
  auto peer = std::make_unique<TestPeer>();
  // The UART owns the peer; the pointer returned is good only as long as that line exists.
  TestPeer* raw = peer.get();
  SetUartLine(uart, std::move(peer));
  return raw;
}

TestPeer* AddUartWithTestPeer(UartModel model, uint16_t base, uint8_t irq) {
  EmulatedUart* uart = AddUart(model, base, irq);
  return uart ? AttachTestPeer(uart) : nullptr;
}

bool AttachLine(EmulatedUart* uart, const std::string& setting, std::string* error) {
  // Opened before the UART is touched, so a setting that fails leaves the present line in place.
  std::unique_ptr<LineBackEnd> line = OpenLine(setting, error);
  if (!line) return false;
  SetUartLine(uart, std::move(line));
  return true;
}

LineBackEnd* UartLineOf(EmulatedUart* uart) { return uart->line.get(); }

void SetUartCharset(EmulatedUart* uart, LineCharset charset) {
  // Nothing to do without a line, or when the line takes the character set itself.
  if (!uart->line || uart->line->SetCharset(charset)) return;
  // The translation goes in front of the line the port has, which keeps its
  // pace and state.
  UartAdvanceTo(uart->chip, MachineNanoseconds());
  uart->line = TranslateCharset(std::move(uart->line));
  uart->line->SetCharset(charset);
  uart->chip.line = uart->line.get();
}

void SetUartPace(EmulatedUart* uart, LinePace pace) {
  // Time already passed is worked through at the old pace; the new one counts from now.
  UartAdvanceTo(uart->chip, MachineNanoseconds());
  uart->chip.paced = pace == LinePace::Rate;
}

uint32_t UartBytesOverwritten(const EmulatedUart* uart) { return uart->chip.bytesOverwritten; }

// From 2,000,000 ns, 500 microseconds gives a target of 2,500,000 ns. Called from an interrupt
// handler it returns at once.
void RunMachineFor(uint64_t microseconds) { RunMachineUntil(MachineNanoseconds() + microseconds * 1000); }

uint64_t MachineMicroseconds() { return MachineNanoseconds() / 1000; }

void RemoveSerialDevices() {
  RemoveFossil();
  RemoveFossilPorts();
  while (!uarts.empty()) RemoveUart(uarts.back().get());
  // The controllers go after the UARTs, since removing a UART may still lower its interrupt input.
  RemoveAllClockedDevices();
  DetachInterruptControllers();
  ResetHardwareInterruptStubs();
}

}  // namespace host

// Returns how many bytes were taken, which may be fewer than `count`, so the caller goes on from
// there. With no UART at the port, or one that takes nothing as a block, the first byte goes out
// as an ordinary port write and the result is 1; `count` must therefore be at least 1.
uint16_t WriteTransmitter(uint16_t base, const uint8_t* bytes, uint16_t count) {
  host::EmulatedUart* uart = host::UartAt(base - uart::kTransmitHolding);
  if (uart != nullptr) {
    host::SyncMachineForPortAccess();
    uint16_t taken = host::UartTakeBlock(uart->chip, bytes, count, host::LatestMachineNanoseconds());
    if (taken > 0) return taken;
  }
  OutPort(base, *bytes);
  return 1;
}

}  // namespace platform
