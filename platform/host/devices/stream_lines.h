// Line back ends over a host descriptor: a TCP connection (accepted on a
// listening socket or made out), a pty, a host serial device, or a
// descriptor the process inherited. For everything but the serial device,
// carrier (and DSR and CTS with it) is the connection.
#pragma once
#include <memory>
#include <string>

#include "platform/host/devices/line_backend.h"

namespace platform {
namespace host {

std::unique_ptr<LineBackEnd> ListenForCaller(const std::string& address, uint16_t port, std::string* error);
std::unique_ptr<LineBackEnd> ConnectOut(const std::string& host, uint16_t port, std::string* error);
std::unique_ptr<LineBackEnd> OpenPty(std::string* error);
std::unique_ptr<LineBackEnd> OpenSerialDevice(const std::string& device, std::string* error);
std::unique_ptr<LineBackEnd> UseInheritedDescriptor(int fd, std::string* error);
// What an inherited descriptor that should carry a caller's connection is:
// only a connected stream socket does.
enum class SocketKind { Connected, NotOpen, NotASocket, NotAStream, Listening, NotConnected };
SocketKind KindOfSocket(int fd);
// Why a descriptor or handle of that kind is refused, after `named` ("descriptor 5"); empty for a connected
// one.
std::string SocketRefusal(SocketKind kind, const std::string& named);
// The same as UseInheritedDescriptor for a descriptor that must be a
// connected stream socket (a telnet connection the BBS hands over): any
// other file, a log or the dropfile itself say, or a socket that has no
// caller on it (a listening or a datagram socket), is refused rather than
// written into.
std::unique_ptr<LineBackEnd> UseInheritedSocket(int fd, std::string* error);

}  // namespace host
}  // namespace platform
