/*
 * Makes connected stream sockets within one thread, through a short-lived loopback listener or
 * directly as a local pair.
 */
#include "support/socket_pair.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

bool TcpPair(int* lineEnd, int* callerEnd) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays zero, so bind picks a free one; getsockname then writes it into `address` for
  // connect.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bool ok = listener >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(listener, 1) == 0 &&
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  *callerEnd = ok ? socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
  // The listen queue completes this connection before accept is called, so no second thread is
  // needed.
  ok = ok && connect(*callerEnd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  *lineEnd = ok ? accept(listener, nullptr, nullptr) : -1;
  if (listener >= 0) close(listener);
  return ok && *lineEnd >= 0;
}

bool StreamPair(bool tcp, int* lineEnd, int* callerEnd) {
  if (tcp) return TcpPair(lineEnd, callerEnd);
  int pair[2] = {-1, -1};
  // On failure neither output is written.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  *lineEnd = pair[0];
  *callerEnd = pair[1];
  return true;
}
