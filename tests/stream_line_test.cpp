// Lines over a host descriptor as the machine uses them: an idle line is
// polled, never read, however often the program looks at its port; input
// is read once a poll finds it; what a UART shifted out while the program
// was busy leaves in one send; and a caller who goes while output waits
// hangs the line up once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/host_clock.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_screen.h"
#include "platform/host/host_serial.h"
#include "platform/machine.h"
#include "support/line_timing.h"
#include "support/machine_fixture.h"
#include "support/socket_pair.h"

namespace {

constexpr uint16_t kCom1 = 0x3F8;

// The read system calls this process has made so far, as the kernel counts
// them (every read, whether or not it found anything). Taking the count is
// itself one read, which the next count includes.
long ReadCalls() {
  int fd = open("/proc/self/io", O_RDONLY);
  if (fd < 0) return -1;
  char text[512] = {};
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return -1;
  const char* field = std::strstr(text, "syscr:");
  return field ? std::atol(field + 6) : -1;
}

// Reads made between two counts, less the counts' own.
class ReadCounter {
 public:
  ReadCounter() : start_(ReadCalls()) {}
  long Since() const { return ReadCalls() - start_ - 1; }
  bool Works() const { return start_ >= 0; }

 private:
  long start_;
};

uint8_t In(uint8_t offset) { return platform::InPort(kCom1 + offset); }
void Out(uint8_t offset, uint8_t value) { platform::OutPort(kCom1 + offset, value); }

void SetUart9600() {
  Out(3, 0x83);
  Out(0, 12);
  Out(1, 0);
  Out(3, 0x03);
}

class StreamLineTest : public FixedClockMachineTest {
 protected:
  void TearDown() override {
    FixedClockMachineTest::TearDown();
    if (peer_ >= 0) close(peer_);
  }

  // A socket pair whose one end becomes the line ("fd:N", the machine owns
  // it from then on); the test keeps the other.
  std::string LineEnd(int type) {
    int pair[2];
    if (socketpair(AF_UNIX, type, 0, pair) != 0) return "";
    peer_ = pair[1];
    return "fd:" + std::to_string(pair[0]);
  }

  int peer_ = -1;
};

// The two ways a program looks at a line: UART registers and FOSSIL calls.
struct PortKind {
  const char* name;
  bool (*attach)(const std::string& setting, std::string* error);
  void (*look)();         // what a program polling the port does
  std::string (*take)();  // the bytes the port has received
};

bool AttachUart(const std::string& setting, std::string* error) {
  platform::host::EmulatedUart* uart =
      platform::host::AddUart(platform::host::UartModel::Uart16550A, kCom1, 4);
  if (uart == nullptr || !platform::host::AttachLine(uart, setting, error)) return false;
  SetUart9600();
  return true;
}
void LookAtUart() {
  In(5);
  In(6);
}
std::string TakeFromUart() {
  std::string got;
  while (In(5) & 0x01) got.push_back(static_cast<char>(In(0)));
  return got;
}

platform::Registers Fossil(uint16_t ax) {
  platform::Registers r{};
  r.ax = ax;
  platform::CallInterrupt(0x14, r);
  return r;
}
bool AttachFossil(const std::string& setting, std::string* error) {
  if (!platform::host::AttachFossilLine(0, setting, error)) return false;
  Fossil(0x0400);  // initialise
  Fossil(0x00E3);  // 9600 8N1
  return true;
}
void LookAtFossil() { Fossil(0x0300); }
std::string TakeFromFossil() {
  std::string got;
  while (Fossil(0x0300).ax & 0x0100) got.push_back(static_cast<char>(Fossil(0x0200).ax & 0xFF));
  return got;
}

const PortKind kPortKinds[] = {
    {"UART", AttachUart, LookAtUart, TakeFromUart},
    {"FOSSIL", AttachFossil, LookAtFossil, TakeFromFossil},
};

TEST_F(StreamLineTest, AnIdleLineIsPolledNotReadAndInputIsReadOnceThere) {
  ASSERT_TRUE(ReadCounter().Works()) << "no read count in /proc/self/io";
  for (const PortKind& kind : kPortKinds) {
    SCOPED_TRACE(kind.name);
    platform::host::ResetMachine();
    std::string error;
    ASSERT_TRUE(kind.attach(LineEnd(SOCK_STREAM), &error)) << error;

    // A program waiting for a caller who sends nothing: half a second of
    // waits, the port looked at between them.
    ReadCounter idle;
    for (int step = 0; step < 500; ++step) {
      platform::host::RunMachineFor(1000);
      kind.look();
    }
    EXPECT_EQ(idle.Since(), 0);
    EXPECT_EQ(kind.take(), "");

    ReadCounter busy;
    ASSERT_EQ(send(peer_, "hi", 2, 0), 2);
    std::string got;
    for (int step = 0; step < 20 && got.size() < 2; ++step) {
      platform::host::RunMachineFor(kChar9600);
      got += kind.take();
    }
    EXPECT_EQ(got, "hi");
    EXPECT_GE(busy.Since(), 1);
    close(peer_);
    peer_ = -1;
  }
}

TEST_F(StreamLineTest, WhatTheUartSentWhileTheProgramWasBusyLeavesInOneSend) {
  std::string error;
  ASSERT_TRUE(AttachUart(LineEnd(SOCK_SEQPACKET), &error)) << error;
  Out(2, 0x01);  // FIFO on
  for (char c : std::string("abcdefghijklmnop")) Out(0, static_cast<uint8_t>(c));
  // The program computes for a second without touching the port; the
  // sixteen characters have long gone when it next looks.
  platform::host::AdvanceHostClock(1000);
  EXPECT_EQ(In(5) & 0x40, 0x40);  // transmitter empty

  // A packet socket keeps each send apart.
  std::vector<std::string> sends;
  char buffer[64];
  ssize_t n;
  while ((n = recv(peer_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) sends.emplace_back(buffer, n);
  EXPECT_EQ(sends, std::vector<std::string>{"abcdefghijklmnop"});
}

// A caller who reads nothing on a line kept at its rate, as a modem's: the
// line's queue of unsent output stops growing. CTS drops once 16 KiB wait
// (so a port with hardware flow control holds its output), bytes past 64 KiB
// are lost as in a modem's full buffer, and CTS comes back when the caller
// has read the queue down.
TEST_F(StreamLineTest, ACallerWhoReadsNothingHoldsCtsAndBoundsTheQueue) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  peer_ = pair[1];
  int small = 4096;
  setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  setsockopt(pair[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  std::string error;
  ASSERT_TRUE(AttachUart("fd:" + std::to_string(pair[0]), &error)) << error;
  platform::host::SetUartPace(platform::host::UartAt(kCom1), platform::host::LinePace::Rate);
  Out(3, 0x83);  // 115200 bit/s
  Out(0, 1);
  Out(1, 0);
  Out(3, 0x03);
  Out(2, 0x07);  // FIFO on, both FIFOs cleared

  constexpr size_t kSent = 200 * 1024;
  bool ctsDropped = false;
  size_t sent = 0;
  while (sent < kSent) {
    platform::host::RunMachineFor(16 * 87);
    if (!(In(5) & 0x20)) continue;  // the transmit FIFO is not empty yet
    for (int i = 0; i < 16 && sent < kSent; ++i, ++sent) Out(0, static_cast<uint8_t>('A' + sent % 26));
    if (!(In(6) & 0x10)) ctsDropped = true;
  }
  platform::host::RunMachineFor(20 * 87);
  EXPECT_TRUE(ctsDropped);
  EXPECT_EQ(In(6) & 0x10, 0) << "CTS stays down while the queue is full";

  // The caller reads everything there is.
  size_t received = 0;
  char buffer[4096];
  for (int quiet = 0; quiet < 50;) {
    ssize_t n = recv(peer_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      received += static_cast<size_t>(n);
      quiet = 0;
    } else {
      ++quiet;
    }
    platform::host::RunMachineFor(1000);
  }
  EXPECT_GT(received, 64u * 1024);
  EXPECT_LT(received, 96u * 1024) << "the queue stopped near 64 KiB, plus what the sockets hold";
  EXPECT_EQ(In(6) & 0x10, 0x10) << "CTS back once the queue drained";
}

// A caller who floods and leaves without reading: the line's send fails
// while output is queued. The failure hangs the line up, the hang-up's
// final flush finds nothing more to send, and the line is closed once:
// carrier drops and the program goes on.
TEST_F(StreamLineTest, ASendThatFailsWithOutputQueuedHangsUpTheLineOnce) {
  struct Case {
    const char* what;
    bool tcp;    // else a stream socket pair
    bool reset;  // the caller's end sends a reset as it goes
  };
  const Case cases[] = {{"caller closes", false, false},
                        {"caller closes over TCP", true, false},
                        {"caller resets the connection", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::host::ResetMachine();
    int lineEnd = -1;
    ASSERT_TRUE(StreamPair(c.tcp, &lineEnd, &peer_));
    int small = 4096;
    setsockopt(lineEnd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(peer_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    std::string error;
    ASSERT_TRUE(AttachUart("fd:" + std::to_string(lineEnd), &error)) << error;
    Out(3, 0x83);  // 115200 bit/s
    Out(0, 1);
    Out(1, 0);
    Out(3, 0x03);
    Out(2, 0x07);  // FIFO on

    // The caller floods the line and reads nothing; output piles up.
    std::string flood(64 * 1024, 'x');
    (void)send(peer_, flood.data(), flood.size(), MSG_DONTWAIT);
    for (size_t sent = 0; sent < 32 * 1024;) {
      platform::host::RunMachineFor(16 * 87);
      if (!(In(5) & 0x20)) continue;
      for (int i = 0; i < 16; ++i, ++sent) Out(0, 'A');
    }
    ASSERT_EQ(In(6) & 0x80, 0x80) << "carrier while the caller is there";
    if (c.reset) {
      linger abort{1, 0};
      setsockopt(peer_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    close(peer_);
    peer_ = -1;

    // The program goes on sending and reading as if nothing happened.
    for (int step = 0; step < 200 && (In(6) & 0x80); ++step) {
      platform::host::RunMachineFor(1000);
      Out(0, 'B');
      while (In(5) & 0x01) In(0);
    }
    EXPECT_EQ(In(6) & 0x80, 0) << "carrier gone with the caller";
    platform::host::RunMachineFor(10000);
    Out(0, 'C');  // a byte for a line that is gone goes nowhere
    platform::host::RunMachineFor(10000);
    EXPECT_EQ(In(6) & 0x80, 0);
  }
}

}  // namespace

// A caller who floods the line and then closes or half-closes it: the
// carrier drops at the next look, whatever is still queued and at either
// pace, and the queued input is thrown away: the program takes no more than
// the receive FIFO held.
TEST_F(StreamLineTest, AFarEndThatClosesDropsCarrierAtOnceAndItsQueuedInputGoes) {
  struct Case {
    const char* what;
    bool tcp;        // else a stream socket pair
    bool halfClose;  // shutdown(SHUT_WR) in place of close
    bool atRate;
    size_t flood;
  };
  const Case cases[] = {{"socket pair closed", false, false, false, 100000},
                        {"TCP closed", true, false, false, 100000},
                        {"TCP half-closed", true, true, false, 200000},
                        {"TCP half-closed, line at its rate", true, true, true, 200000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::host::ResetMachine();
    int lineEnd = -1;
    ASSERT_TRUE(StreamPair(c.tcp, &lineEnd, &peer_));
    std::string error;
    ASSERT_TRUE(AttachUart("fd:" + std::to_string(lineEnd), &error)) << error;
    if (c.atRate) platform::host::SetUartPace(platform::host::UartAt(kCom1), platform::host::LinePace::Rate);
    Out(2, 0x07);  // FIFO on

    std::string flood(c.flood, 'x');
    for (size_t sent = 0; sent < flood.size();) {
      ssize_t n = send(peer_, flood.data() + sent, flood.size() - sent, MSG_DONTWAIT);
      if (n > 0) sent += static_cast<size_t>(n);
      platform::host::RunMachineFor(100);
    }
    platform::host::RunMachineFor(1000);
    ASSERT_EQ(In(6) & 0x80, 0x80) << "carrier while the caller is there";
    if (c.halfClose) {
      shutdown(peer_, SHUT_WR);
    } else {
      close(peer_);
      peer_ = -1;
    }
    platform::host::RunMachineFor(1000);
    EXPECT_EQ(In(6) & 0x80, 0) << "carrier gone at once";
    std::string taken;
    for (int step = 0; step < 100; ++step) {
      taken += TakeFromUart();
      platform::host::RunMachineFor(kChar9600);
    }
    EXPECT_LE(taken.size(), 16u) << "only what the FIFO held";
    if (peer_ >= 0) close(peer_);
    peer_ = -1;
  }
}
