// A telnet socket the BBS handed over, behind one of the emulated UARTs.
#include "platform/caller_line.h"

#include <cstdio>
#include <string>

#include "platform/host/devices/serial_registry.h"

namespace platform {

bool AttachTelnetSocket(uint8_t port, int32_t handle) {
  if (port >= 4) return false;
  if (handle <= 0) return host::ComLineOf(port + 1) != nullptr;
  std::string error;
  if (host::AttachComLine(port + 1, "telnet-fd:" + std::to_string(handle), &error)) return true;
  std::fprintf(stderr, "telnet socket %ld: %s\n", static_cast<long>(handle), error.c_str());
  return false;
}

void EndCall(uint8_t port) {
  if (host::LineBackEnd* line = host::ComLineOf(port + 1)) line->EndCall();
  if (host::LineBackEnd* line = host::FossilLineOf(port)) line->EndCall();
}

}  // namespace platform
