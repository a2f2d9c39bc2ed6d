/*
 * Plays the remote end of a TCP line for a test. The constructor binds and listens, so the port is
 * known before the program starts; Answer then accepts one connection on a worker thread. That
 * thread uses the listener, so the destructor joins it before closing the descriptor.
 */
#include "support/loopback_caller.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kConnectionWaitMilliseconds = 30000;

// A loopback TCP socket bound to a port the system picks; its port in
// `port`.
int BoundLoopbackSocket(uint16_t* port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  *port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

uint16_t FreeLoopbackPort() {
  uint16_t port = 0;
  close(BoundLoopbackSocket(&port));
  return port;
}

bool Readable(int fd, int milliseconds) {
  pollfd p{fd, POLLIN, 0};
  // poll reports a hang-up or error on the descriptor unasked, so those count as readable too; a
  // timeout (0) or a failed poll (-1) gives false.
  return poll(&p, 1, milliseconds) == 1;
}

LoopbackCaller::LoopbackCaller() {
  listener_ = BoundLoopbackSocket(&port_);
  EXPECT_EQ(listen(listener_, 1), 0);
}

LoopbackCaller::~LoopbackCaller() {
  Join();
  close(listener_);
}

void LoopbackCaller::Answer(std::function<void(int line)> script) {
  // Assigning over a thread that is still joinable terminates the process, so a second Answer
  // needs a Join first.
  thread_ = std::thread([this, script = std::move(script)] {
    if (!Readable(listener_, kConnectionWaitMilliseconds)) return;
    int line = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (line >= 0) script(line);
  });
}

void LoopbackCaller::Join() {
  if (thread_.joinable()) thread_.join();
}
