// A telnet socket the BBS handed over, or a line named on the command line,
// behind one of the emulated UARTs.
#include "platform/caller_line.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/devices/serial_registry.h"
#include "platform/host/devices/stream_lines.h"

namespace platform {
namespace {

// Descriptors past this are out of any process's reach (and of a line
// setting's field).
const int32_t kHighestDescriptor = 65535;

uint8_t ResultFor(host::SocketKind kind) {
  switch (kind) {
    case host::SocketKind::Connected:
      return kSocketAttached;
    case host::SocketKind::NotOpen:
      return kSocketNotOpen;
    case host::SocketKind::NotASocket:
      return kSocketNotASocket;
    case host::SocketKind::NotAStream:
      return kSocketNotAStream;
    case host::SocketKind::Listening:
      return kSocketListening;
    case host::SocketKind::NotConnected:
      return kSocketNotConnected;
  }
  return kSocketNotOpen;
}

}  // namespace

uint8_t AttachTelnetSocket(uint8_t port, int32_t handle) {
  if (port >= 4) return kSocketNone;
  if (handle <= 0) return host::ComLineOf(port + 1) != nullptr ? kSocketAttached : kSocketNone;
  if (handle > kHighestDescriptor) return kSocketOutOfRange;
  uint8_t result = ResultFor(host::KindOfSocket(handle));
  if (result != kSocketAttached) return result;
  std::string error;
  if (host::AttachComLine(port + 1, "telnet-fd:" + std::to_string(handle), &error)) return kSocketAttached;
  std::fprintf(stderr, "telnet socket %ld: %s\n", static_cast<long>(handle), error.c_str());
  return kSocketNotOpen;
}

bool AttachNamedLine(uint8_t port, const char* setting, uint16_t length) {
  std::string error;
  std::string line(setting, length);
  // The line the port has from its host setting already: opened twice, it
  // would connect twice, or find standard input and output taken.
  const char* own = std::getenv(("GANTRY_COM" + std::to_string(port + 1)).c_str());
  if (own != nullptr && line == own && host::ComLineOf(port + 1) != nullptr) return true;
  if (host::AttachComLine(port + 1, line, &error)) return true;
  std::fprintf(stderr, "-P%s: %s\n", line.c_str(), error.c_str());
  return false;
}

namespace {

// The port's line as the kit drives it: the UART's, or the FOSSIL's.
host::LineBackEnd* CallerLine(uint8_t port) {
  host::LineBackEnd* line = host::ComLineOf(port + 1);
  return line != nullptr ? line : host::FossilLineOf(port);
}

}  // namespace

uint8_t CallerCharset(uint8_t port) {
  host::LineBackEnd* line = CallerLine(port);
  if (line == nullptr) return kCharsetCp437;
  switch (line->Charset()) {
    case host::LineCharset::Utf8:
      return kCharsetUtf8;
    case host::LineCharset::Detect:
      return kCharsetDetect;
    case host::LineCharset::Cp437:
      break;
  }
  return kCharsetCp437;
}

void SetCallerCharset(uint8_t port, uint8_t charset) {
  if (host::LineBackEnd* line = CallerLine(port))
    line->SetCharset(charset == kCharsetUtf8 ? host::LineCharset::Utf8 : host::LineCharset::Cp437);
}

void EndCall(uint8_t port) {
  if (host::LineBackEnd* line = host::ComLineOf(port + 1)) line->EndCall();
  if (host::LineBackEnd* line = host::FossilLineOf(port)) line->EndCall();
}

}  // namespace platform
