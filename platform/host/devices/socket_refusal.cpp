// Why an inherited descriptor or handle is no caller's connection, in the
// same words on every operating system.
#include "platform/host/devices/stream_lines.h"

namespace platform {
namespace host {

std::string SocketRefusal(SocketKind kind, const std::string& named) {
  switch (kind) {
    case SocketKind::Connected:
      return std::string();
    case SocketKind::NotOpen:
      return named + " is not open";
    case SocketKind::NotASocket:
      return named + " is not a socket";
    case SocketKind::NotAStream:
      return named + " is not a stream socket";
    case SocketKind::Listening:
      return named + " is a listening socket, with no caller on it";
    case SocketKind::NotConnected:
      return named + " is a socket with no caller connected";
  }
  return named + " is not open";
}

}  // namespace host
}  // namespace platform
