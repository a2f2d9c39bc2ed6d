// The kinds of line setting, one row each, which give both the opener and
// the host-settings help.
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

// What follows a kind's prefix, as its row takes it.
enum class LineArgument : uint8_t {
  kNone,        // the kind alone, no colon
  kHostPort,    // HOST:PORT
  kText,        // anything not empty
  kDescriptor,  // a descriptor number
};

struct LineWhere {
  std::string host;
  uint16_t port = 0;
  int fd = -1;
  std::string text;
};

// The kinds of line: a new back end is one row here and its own file.
struct LineKind {
  const char* prefix;
  LineArgument argument;
  const char* form;  // as the help shows it
  std::unique_ptr<LineBackEnd> (*open)(const LineWhere& where, std::string* error);
};

const LineKind kLineKinds[] = {
    {"tcp-listen", LineArgument::kHostPort, "tcp-listen:ADDRESS:PORT",
     [](const LineWhere& w, std::string* error) { return ListenForCaller(w.host, w.port, error); }},
    {"tcp", LineArgument::kHostPort, "tcp:HOST:PORT",
     [](const LineWhere& w, std::string* error) { return ConnectOut(w.host, w.port, error); }},
    {"telnet-listen", LineArgument::kHostPort, "telnet-listen:ADDRESS:PORT",
     [](const LineWhere& w, std::string* error) {
       return SpeakTelnet(ListenForCaller(w.host, w.port, error));
     }},
    {"telnet", LineArgument::kHostPort, "telnet:HOST:PORT",
     [](const LineWhere& w, std::string* error) { return SpeakTelnet(ConnectOut(w.host, w.port, error)); }},
    {"pty", LineArgument::kNone, "pty", [](const LineWhere&, std::string* error) { return OpenPty(error); }},
    {"stdio", LineArgument::kNone, "stdio",
     [](const LineWhere&, std::string* error) { return OpenStdioLine(error); }},
    {"serial", LineArgument::kText, "serial:DEVICE",
     [](const LineWhere& w, std::string* error) { return OpenSerialDevice(w.text, error); }},
    {"fd", LineArgument::kDescriptor, "fd:N",
     [](const LineWhere& w, std::string* error) { return UseInheritedDescriptor(w.fd, error); }},
    {"telnet-fd", LineArgument::kDescriptor, "telnet-fd:N",
     [](const LineWhere& w, std::string* error) { return SpeakTelnet(UseInheritedSocket(w.fd, error)); }},
};

// Whether `rest` (what follows the colon, if there is one) is what the row
// takes; fills in `where`.
bool TakeArgument(const LineKind& kind, bool hasColon, const std::string& rest, LineWhere* where) {
  switch (kind.argument) {
    case LineArgument::kNone:
      return !hasColon;
    case LineArgument::kHostPort:
      return SplitHostPort(rest, &where->host, &where->port);
    case LineArgument::kText:
      where->text = rest;
      return !rest.empty();
    case LineArgument::kDescriptor:
      return ParseDescriptor(rest, &where->fd);
  }
  return false;
}

std::string HelpFromKinds() {
  std::string help;
  size_t count = sizeof kLineKinds / sizeof kLineKinds[0];
  for (size_t n = 0; n < count; ++n) {
    if (n > 0) help += n + 1 == count ? " or " : ", ";
    help += kLineKinds[n].form;
  }
  return help;
}

}  // namespace

std::unique_ptr<LineBackEnd> OpenLine(const std::string& setting, std::string* error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  size_t colon = setting.find(':');
  std::string prefix = setting.substr(0, colon);
  std::string rest = colon == std::string::npos ? std::string() : setting.substr(colon + 1);
  for (const LineKind& kind : kLineKinds) {
    LineWhere where;
    if (prefix == kind.prefix && TakeArgument(kind, colon != std::string::npos, rest, &where))
      return kind.open(where, error);
  }
  *error = "\"" + setting + "\" is not a line setting (" + LineSettingHelp() + ")";
  return nullptr;
}

const char* LineSettingHelp() {
  static const std::string help = HelpFromKinds();
  return help.c_str();
}

}  // namespace host
}  // namespace platform
