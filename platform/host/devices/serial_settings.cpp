// The serial hardware a program starts with, as the host settings describe
// it: GANTRY_COM1..4 bind a UART's line, GANTRY_COM<n>_UART picks its model,
// GANTRY_FOSSIL and GANTRY_FOSSIL_COM<n> put the FOSSIL driver on INT 14h.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/devices/interrupt_delivery.h"
#include "platform/host/host_serial.h"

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

struct ModelName {
  const char* name;
  UartModel model;
};
constexpr ModelName kModelNames[] = {
    {"8250", UartModel::Uart8250B},     {"8250B", UartModel::Uart8250B},  {"8250A", UartModel::Uart16450},
    {"16450", UartModel::Uart16450},    {"16550", UartModel::Uart16550},  {"16550A", UartModel::Uart16550A},
};

const char* Setting(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value != nullptr && *value != 0 ? value : nullptr;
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
  std::fprintf(stderr, "%s \"%s\" is not 8250B, 8250A, 16450, 16550 or 16550A; COM%d left out\n", name.c_str(),
               text, com);
  return false;
}

void AttachComPort(int com) {
  std::string name = "GANTRY_COM" + std::to_string(com);
  const char* line = Setting(name);
  if (line == nullptr) return;
  UartModel model;
  if (!ModelFor(com, &model)) return;
  const ComPort& port = kComPorts[com - 1];
  EmulatedUart* uart = AddUart(model, port.base, port.irq);
  std::string error;
  if (uart == nullptr || !AttachLine(uart, line, &error)) {
    std::fprintf(stderr, "%s: %s; COM%d left out\n", name.c_str(), uart ? error.c_str() : "ports taken", com);
    if (uart) RemoveUart(uart);
    return;
  }
  WriteFarWord(kBiosDataSegment, static_cast<uint16_t>(2 * (com - 1)), port.base);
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
    if (AttachFossilLine(static_cast<uint16_t>(com - 1), line, &error))
      any = true;
    else
      std::fprintf(stderr, "%s: %s; FOSSIL port %d left out\n", name.c_str(), error.c_str(), com - 1);
  }
  if (!any && present != nullptr && std::strcmp(present, "1") == 0) InstallFossil();
}

}  // namespace

void AttachConfiguredSerialDevices() {
  AttachInterruptControllers();
  for (int com = 1; com <= 4; ++com) AttachComPort(com);
  AttachFossilPorts();
}

}  // namespace host
}  // namespace platform
