// The socket lines on Windows: a TCP connection accepted on a listening
// socket or made out, and a handle the process inherited (the caller's
// socket a Windows BBS hands a door). Windows has no pseudo-terminals, and
// its serial ports are no line here: those two settings are refused.
#include "platform/host/devices/stream_lines.h"

#include <cstdio>

#include "platform/host/windows/handle_lines.h"
#include "platform/host/windows/wake_events.h"

namespace platform {
namespace host {
namespace {

std::string WinsockText(const std::string& what) {
  return what + ": Winsock error " + std::to_string(WSAGetLastError());
}

// A numeric address (or "localhost"), as on Linux.
bool Resolve(const std::string& host, uint16_t port, sockaddr_storage* address, int* length,
             std::string* error) {
  std::string numeric = host == "localhost" ? "127.0.0.1" : host;
  *address = sockaddr_storage{};
  auto* v4 = reinterpret_cast<sockaddr_in*>(address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(address);
  if (inet_pton(AF_INET, numeric.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    *length = sizeof *v4;
    return true;
  }
  if (inet_pton(AF_INET6, numeric.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    *length = sizeof *v6;
    return true;
  }
  *error = "\"" + host + "\" is not a numeric address";
  return false;
}

// A socket no program this one starts inherits.
SOCKET OwnSocket(int family) {
  return WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                    WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

void NoDelay(SOCKET socket) {
  BOOL on = TRUE;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

std::unique_ptr<LineBackEnd> SocketLine(SOCKET socket, HandleOwner owner) {
  HANDLE handle = reinterpret_cast<HANDLE>(socket);
  return MakeHandleLine(handle, handle, HandleKind::kSocket, owner);
}

// Waits for a caller on a listening socket; a caller who hangs up leaves the
// line without carrier until the next one connects.
class ListeningLine final : public LineBackEnd {
 public:
  explicit ListeningLine(SOCKET listener) : listener_(listener) {}
  ~ListeningLine() override {
    caller_.reset();
    closesocket(listener_);
  }
  bool PeekIncoming(IncomingByte* byte) override { return caller_ && caller_->PeekIncoming(byte); }
  void DropIncoming() override {
    if (caller_) caller_->DropIncoming();
  }
  void Outgoing(uint8_t byte) override {
    if (caller_) caller_->Outgoing(byte);
  }
  size_t OutgoingRoom() override { return caller_ ? caller_->OutgoingRoom() : SIZE_MAX; }
  void OutgoingProtocol(const uint8_t* bytes, size_t count) override {
    if (caller_) caller_->OutgoingProtocol(bytes, count);
  }
  uint8_t ModemInputs() override { return caller_ ? caller_->ModemInputs() : 0; }
  void SetModemOutputs(bool, bool) override {}
  void EndCall() override {
    if (caller_) caller_->EndCall();
  }
  void Service(uint64_t now) override {
    if (caller_) {
      caller_->Service(now);
      if (caller_->ModemInputs() == 0 && !caller_->PeekIncoming(&spare_)) caller_.reset();
    }
    if (!caller_) Accept(0);
    if (caller_) caller_->Service(now);
  }
  void AwaitCaller(int milliseconds) override {
    // A console event that ends the run ends the wait too; the run then
    // ends at its first step.
    const int kSliceMs = 50;
    for (int waited = 0; !caller_ && waited < milliseconds && !EndSignalPending(); waited += kSliceMs)
      Accept(kSliceMs);
  }

 private:
  void Accept(int milliseconds) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(listener_, &set);
    timeval wait{milliseconds / 1000, (milliseconds % 1000) * 1000};
    if (select(0, &set, nullptr, nullptr, &wait) <= 0) return;
    SOCKET caller = accept(listener_, nullptr, nullptr);
    if (caller == INVALID_SOCKET) return;
    SetHandleInformation(reinterpret_cast<HANDLE>(caller), HANDLE_FLAG_INHERIT, 0);
    NoDelay(caller);
    caller_ = SocketLine(caller, HandleOwner::kLine);
    SetEvent(LineActivityEvent());
  }

  SOCKET listener_;
  std::unique_ptr<LineBackEnd> caller_;
  IncomingByte spare_{};
};

// A handle value this process holds open, or an error text.
bool HeldHandle(int value, HANDLE* handle, std::string* error) {
  *handle = reinterpret_cast<HANDLE>(static_cast<intptr_t>(value));
  DWORD flags = 0;
  if (value > 0 && GetHandleInformation(*handle, &flags)) return true;
  *error = "handle " + std::to_string(value) + " is not open in this process";
  return false;
}

}  // namespace

std::unique_ptr<LineBackEnd> ListenForCaller(const std::string& address, uint16_t port, std::string* error) {
  sockaddr_storage where;
  int length = 0;
  if (!Resolve(address, port, &where, &length, error)) return nullptr;
  SOCKET listener = OwnSocket(where.ss_family);
  // Only one program listens on a port at a time (Windows would otherwise
  // let a second one take it over).
  BOOL exclusive = TRUE;
  if (listener != INVALID_SOCKET)
    setsockopt(listener, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
               sizeof exclusive);
  if (listener == INVALID_SOCKET || bind(listener, reinterpret_cast<sockaddr*>(&where), length) != 0 ||
      listen(listener, 1) != 0) {
    *error = WinsockText("cannot listen on " + address + ":" + std::to_string(port));
    if (listener != INVALID_SOCKET) closesocket(listener);
    return nullptr;
  }
  return std::make_unique<ListeningLine>(listener);
}

std::unique_ptr<LineBackEnd> ConnectOut(const std::string& host, uint16_t port, std::string* error) {
  sockaddr_storage where;
  int length = 0;
  if (!Resolve(host, port, &where, &length, error)) return nullptr;
  SOCKET socket = OwnSocket(where.ss_family);
  if (socket == INVALID_SOCKET || connect(socket, reinterpret_cast<sockaddr*>(&where), length) != 0) {
    *error = WinsockText("cannot connect to " + host + ":" + std::to_string(port));
    if (socket != INVALID_SOCKET) closesocket(socket);
    return nullptr;
  }
  NoDelay(socket);
  return SocketLine(socket, HandleOwner::kLine);
}

std::unique_ptr<LineBackEnd> OpenPty(std::string* error) {
  *error = "Windows has no pseudo-terminals (a BBS hands a door a socket, or standard input and output)";
  return nullptr;
}

std::unique_ptr<LineBackEnd> OpenSerialDevice(const std::string& device, std::string* error) {
  *error = "serial:" + device + ": a host serial device is a line on Linux only";
  return nullptr;
}

std::unique_ptr<LineBackEnd> UseInheritedDescriptor(int fd, std::string* error) {
  HANDLE handle;
  if (!HeldHandle(fd, &handle, error)) return nullptr;
  return MakeHandleLine(handle, handle, HandleKind::kSocket, HandleOwner::kHandedOver);
}

SocketKind KindOfSocket(int fd) {
  HANDLE handle;
  std::string ignored;
  if (!HeldHandle(fd, &handle, &ignored)) return SocketKind::NotOpen;
  // A socket shows as a pipe; a file or a console (the dropfile itself, a
  // log) is none.
  if (GetFileType(handle) != FILE_TYPE_PIPE) return SocketKind::NotASocket;
  SOCKET socket = reinterpret_cast<SOCKET>(handle);
  int value = 0;
  int size = sizeof value;
  // Wine answers nothing about a socket the process inherited (it refuses
  // it as no socket, and reads and writes it all the same): that one is
  // taken as the BBS hands it over.
  if (getsockopt(socket, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&value), &size) != 0)
    return WSAGetLastError() == WSAENOTSOCK ? SocketKind::Connected : SocketKind::NotASocket;
  if (value != SOCK_STREAM) return SocketKind::NotAStream;
  BOOL listening = FALSE;
  size = sizeof listening;
  if (getsockopt(socket, SOL_SOCKET, SO_ACCEPTCONN, reinterpret_cast<char*>(&listening), &size) == 0 &&
      listening)
    return SocketKind::Listening;
  sockaddr_storage peer{};
  int peerSize = sizeof peer;
  if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0)
    return SocketKind::NotConnected;
  return SocketKind::Connected;
}

std::unique_ptr<LineBackEnd> UseInheritedSocket(int fd, std::string* error) {
  SocketKind kind = KindOfSocket(fd);
  if (kind == SocketKind::Connected) return UseInheritedDescriptor(fd, error);
  *error = SocketRefusal(kind, "handle " + std::to_string(fd));
  return nullptr;
}

}  // namespace host
}  // namespace platform
