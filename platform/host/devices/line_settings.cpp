// The forms of a line setting, one row each, and the host-settings help.
#include "platform/host/devices/line_settings.h"

#include <cstdlib>

#include "platform/host/devices/stdio_line.h"
#include "platform/host/devices/stream_lines.h"
#include "platform/host/devices/telnet_line.h"

namespace platform {
namespace host {
namespace {

bool ParsePort(const std::string& text, uint16_t* port) {
  // Five characters are enough for 65535, and strtol would turn an empty text into 0 without
  // complaint.
  if (text.empty() || text.size() > 5) return false;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  // strtol stops at the first character it cannot use, so "80x" leaves `end` on the x and is
  // refused. Port 0 passes.
  if (*end != 0 || value < 0 || value > 65535) return false;
  *port = static_cast<uint16_t>(value);
  return true;
}

bool ParseDescriptor(const std::string& text, int* fd) {
  if (text.empty()) return false;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  // A number too large for long comes back clamped to its limit, so the upper bound refuses it
  // too, and the cast to int cannot lose anything.
  if (*end != 0 || value < 0 || value >= 65536) return false;
  *fd = static_cast<int>(value);
  return true;
}

// "HOST:PORT", the host possibly a bracketed IPv6 address.
bool SplitHostPort(const std::string& text, std::string* host, uint16_t* port) {
  // The last colon separates the port, since an IPv6 host has colons of its own: "[::1]:23" gives
  // host "::1" and port 23. On failure `host` may already be overwritten.
  size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  *host = text.substr(0, colon);
  if (host->size() >= 2 && host->front() == '[' && host->back() == ']')
    *host = host->substr(1, host->size() - 2);
  return !host->empty() && ParsePort(text.substr(colon + 1), port);
}

}  // namespace

// Cuts the setting at its first colon and tries the forms in turn: "tcp:localhost:23" becomes kind
// "tcp" and rest "localhost:23". A form whose argument does not parse falls through to the error
// at the end.
std::unique_ptr<LineBackEnd> OpenLine(const std::string& setting, std::string* error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  size_t colon = setting.find(':');
  std::string kind = setting.substr(0, colon);
  std::string rest = colon == std::string::npos ? std::string() : setting.substr(colon + 1);
  std::string host;
  uint16_t port = 0;
  int fd = -1;
  if (kind == "tcp-listen" && SplitHostPort(rest, &host, &port)) return ListenForCaller(host, port, error);
  if (kind == "tcp" && SplitHostPort(rest, &host, &port)) return ConnectOut(host, port, error);
  if (kind == "telnet-listen" && SplitHostPort(rest, &host, &port))
    return SpeakTelnet(ListenForCaller(host, port, error));
  if (kind == "telnet" && SplitHostPort(rest, &host, &port))
    return SpeakTelnet(ConnectOut(host, port, error));
  // Testing for the colon itself, not for an empty rest, refuses "pty:" as well as "pty:x".
  if (kind == "pty" && colon == std::string::npos) return OpenPty(error);
  if (kind == "stdio" && colon == std::string::npos) return OpenStdioLine(error);
  // The rest is passed on whole, so a device path may contain colons.
  if (kind == "serial" && !rest.empty()) return OpenSerialDevice(rest, error);
  if (kind == "fd" && ParseDescriptor(rest, &fd)) return UseInheritedDescriptor(fd, error);
  if (kind == "telnet-fd" && ParseDescriptor(rest, &fd)) return SpeakTelnet(UseInheritedSocket(fd, error));
  *error = "\"" + setting + "\" is not a line setting (" + LineSettingHelp() + ")";
  // Reached only when no form matched; a form that matched has returned its opener's result.
  return nullptr;
}

const char* LineSettingHelp() {
  return "tcp-listen:ADDRESS:PORT, tcp:HOST:PORT, telnet-listen:ADDRESS:PORT, telnet:HOST:PORT, pty, stdio, "
         "serial:DEVICE, fd:N or telnet-fd:N";
}

}  // namespace host
}  // namespace platform
