// A telnet socket the BBS handed over, behind one of the emulated UARTs.
#include "platform/caller_line.h"

#include <cstdio>
#include <string>

#include "platform/host/devices/serial_registry.h"
#include "platform/host/host_serial.h"

namespace platform {
namespace {

constexpr uint16_t kComBases[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};

}  // namespace

bool AttachTelnetSocket(uint8_t port, int32_t handle) {
  if (port >= 4) return false;
  if (handle <= 0) {
    host::EmulatedUart* uart = host::UartAt(kComBases[port]);
    return uart != nullptr && host::UartLineOf(uart) != nullptr;
  }
  std::string error;
  if (host::AttachComLine(port + 1, "telnet-fd:" + std::to_string(handle), &error)) return true;
  std::fprintf(stderr, "telnet socket %ld: %s\n", static_cast<long>(handle), error.c_str());
  return false;
}

}  // namespace platform
