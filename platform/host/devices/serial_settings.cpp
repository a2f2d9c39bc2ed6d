// The serial hardware a program starts with, as the host settings describe
// it: GANTRY_COM1..4 bind a UART's line, GANTRY_COM<n>_UART picks its model,
// GANTRY_FOSSIL and GANTRY_FOSSIL_COM<n> put the FOSSIL driver on INT 14h,
// GANTRY_COM<n>_PACE and GANTRY_COM<n>_CHARSET set the pace and the
// caller's character set of COM<n>'s line (the UART's or FOSSIL port n-1's).
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/devices/interrupt_delivery.h"
#include "platform/host/devices/serial_registry.h"
#include "platform/host/host_serial.h"
#include "platform/uart_registers.h"

namespace platform {
namespace host {
namespace {

struct ComPort {
  uint16_t base;
  uint8_t irq;
};
// COM1..COM4 as a PC's BIOS numbers them.
constexpr ComPort kComPorts[4] = {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}};
constexpr uint16_t kBiosDataSegment = 0x0040;
// A door is started with its caller on line: a line that listens for the
// caller holds the program's start until one connects, this long at most
// (then the door finds no carrier).
constexpr int kCallerWaitMs = 60000;

struct ModelName {
  const char* name;
  UartModel model;
};
constexpr ModelName kModelNames[] = {
    {"8250", UartModel::Uart8250B},  {"8250B", UartModel::Uart8250B}, {"8250A", UartModel::Uart16450},
    {"16450", UartModel::Uart16450}, {"16550", UartModel::Uart16550}, {"16550A", UartModel::Uart16550A},
};

const char* Setting(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value != nullptr && *value != 0 ? value : nullptr;
}

struct PaceName {
  const char* name;
  LinePace pace;
};
constexpr PaceName kPaceNames[] = {{"rate", LinePace::Rate}, {"line", LinePace::Line}};

// The pace GANTRY_COM<n>_PACE asks for; false when it is not set (or not
// one of the names, which is reported), so the line keeps its kind's pace.
bool PaceFor(int com, LinePace* pace) {
  std::string name = "GANTRY_COM" + std::to_string(com) + "_PACE";
  const char* text = Setting(name);
  if (text == nullptr) return false;
  for (const PaceName& row : kPaceNames)
    if (std::strcmp(row.name, text) == 0) {
      *pace = row.pace;
      return true;
    }
  std::fprintf(stderr, "%s \"%s\" is not rate or line; COM%d keeps its line's pace\n", name.c_str(), text,
               com);
  return false;
}

struct CharsetName {
  const char* name;
  LineCharset charset;
};
constexpr CharsetName kCharsetNames[] = {
    {"cp437", LineCharset::Cp437}, {"utf-8", LineCharset::Utf8}, {"detect", LineCharset::Detect}};

// The character set GANTRY_COM<n>_CHARSET asks for; false when it is not
// set (or not one of the names, which is reported): bytes then pass as they
// are, with no translation in front of the line.
bool CharsetFor(int com, LineCharset* charset) {
  std::string name = "GANTRY_COM" + std::to_string(com) + "_CHARSET";
  const char* text = Setting(name);
  if (text == nullptr) return false;
  for (const CharsetName& row : kCharsetNames)
    if (strcasecmp(row.name, text) == 0) {
      *charset = row.charset;
      return true;
    }
  std::fprintf(stderr, "%s \"%s\" is not cp437, utf-8 or detect; COM%d passes bytes as they are\n",
               name.c_str(), text, com);
  return false;
}

bool ModelFor(int com, UartModel* model) {
  std::string name = "GANTRY_COM" + std::to_string(com) + "_UART";
  const char* text = Setting(name);
  *model = UartModel::Uart16550A;
  if (text == nullptr) return true;
  for (const ModelName& row : kModelNames)
    if (std::strcmp(row.name, text) == 0) {
      *model = row.model;
      return true;
    }
  std::fprintf(stderr, "%s \"%s\" is not 8250B, 8250A, 16450, 16550 or 16550A; COM%d left out\n",
               name.c_str(), text, com);
  return false;
}

// A door starts on a port its BBS has set up: the line rate and format
// programmed, DTR and RTS up for the caller. The kit sets no rate of its own
// and closes by putting that state back, so the emulated port starts the
// same way: GANTRY_COM<n>_BAUD (default 38400), 8 data bits, no parity, 1
// stop bit, DTR and RTS raised.
void LeavePortAsABbsDoes(int com, uint16_t base) {
  const uint32_t kDefaultBaud = 38400;
  uint32_t baud = kDefaultBaud;
  std::string name = "GANTRY_COM" + std::to_string(com) + "_BAUD";
  if (const char* text = Setting(name)) {
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 10);
    if (*end == 0 && value >= 2 && value <= 115200)
      baud = static_cast<uint32_t>(value);
    else
      std::fprintf(stderr, "%s \"%s\" is not a rate of 2 to 115200 bit/s; COM%d runs at %u\n", name.c_str(),
                   text, com, static_cast<unsigned>(kDefaultBaud));
  }
  uint16_t divisor = static_cast<uint16_t>(uart::kDivisorClock / baud);
  OutPort(static_cast<uint16_t>(base + uart::kLineControl), uart::kDivisorLatch);
  OutPort(static_cast<uint16_t>(base + uart::kDivisorLow), static_cast<uint8_t>(divisor));
  OutPort(static_cast<uint16_t>(base + uart::kDivisorHigh), static_cast<uint8_t>(divisor >> 8));
  OutPort(static_cast<uint16_t>(base + uart::kLineControl), uart::kEightDataBits);  // 8N1
  OutPort(static_cast<uint16_t>(base + uart::kModemControl), uart::kDtrBit | uart::kRtsBit);
}

void AttachComPort(int com) {
  std::string name = "GANTRY_COM" + std::to_string(com);
  const char* line = Setting(name);
  if (line == nullptr) return;
  UartModel model;
  if (!ModelFor(com, &model)) return;
  std::string error;
  if (!AttachComLine(com, line, &error))
    std::fprintf(stderr, "%s: %s; COM%d left out\n", name.c_str(), error.c_str(), com);
}

void AttachFossilPorts() {
  const char* present = Setting("GANTRY_FOSSIL");
  if (present != nullptr && std::strcmp(present, "0") == 0) return;
  bool any = false;
  for (int com = 1; com <= 4; ++com) {
    std::string name = "GANTRY_FOSSIL_COM" + std::to_string(com);
    const char* line = Setting(name);
    if (line == nullptr) continue;
    std::string error;
    if (AttachFossilLine(static_cast<uint16_t>(com - 1), line, &error)) {
      any = true;
      LinePace pace;
      if (PaceFor(com, &pace)) SetFossilPace(static_cast<uint16_t>(com - 1), pace);
      LineCharset charset;
      if (CharsetFor(com, &charset)) SetFossilCharset(static_cast<uint16_t>(com - 1), charset);
      FossilLineOf(static_cast<uint16_t>(com - 1))->AwaitCaller(kCallerWaitMs);
    } else
      std::fprintf(stderr, "%s: %s; FOSSIL port %d left out\n", name.c_str(), error.c_str(), com - 1);
  }
  if (!any && present != nullptr && std::strcmp(present, "1") == 0) InstallFossil();
}

}  // namespace

LineBackEnd* ComLineOf(int com) {
  if (com < 1 || com > 4) return nullptr;
  EmulatedUart* uart = UartAt(kComPorts[com - 1].base);
  return uart == nullptr ? nullptr : UartLineOf(uart);
}

bool AttachComLine(int com, const std::string& setting, std::string* error) {
  if (com < 1 || com > 4) {
    *error = "no such port";
    return false;
  }
  const ComPort& port = kComPorts[com - 1];
  EmulatedUart* uart = UartAt(port.base);
  bool added = uart == nullptr;
  if (added) {
    UartModel model;
    if (!ModelFor(com, &model)) model = UartModel::Uart16550A;
    uart = AddUart(model, port.base, port.irq);
  }
  if (uart == nullptr) {
    *error = "ports taken";
    return false;
  }
  if (!AttachLine(uart, setting, error)) {
    if (added) RemoveUart(uart);
    return false;
  }
  LinePace pace;
  if (PaceFor(com, &pace)) SetUartPace(uart, pace);
  LineCharset charset;
  if (CharsetFor(com, &charset)) SetUartCharset(uart, charset);
  WriteFarWord(kBiosDataSegment, static_cast<uint16_t>(2 * (com - 1)), port.base);
  UartLineOf(uart)->AwaitCaller(kCallerWaitMs);
  LeavePortAsABbsDoes(com, port.base);
  return true;
}

void AttachConfiguredSerialDevices() {
  AttachInterruptControllers();
  for (int com = 1; com <= 4; ++com) AttachComPort(com);
  AttachFossilPorts();
}

}  // namespace host
}  // namespace platform
