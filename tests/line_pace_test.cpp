// The pace of a line: a socket, pipe or pty moves bytes as fast as it takes
// them, a line kept at its rate (GANTRY_COM<n>_PACE=rate, a serial device)
// gives each character the time its divisor sets. Both through the UART and
// the FOSSIL, on the fixed clock, over a socket pair the test holds one end
// of.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/host/host_machine.h"
#include "platform/host/host_serial.h"
#include "platform/machine.h"
#include "support/line_timing.h"
#include "support/machine_fixture.h"

namespace {

using platform::host::LinePace;

constexpr uint16_t kCom1 = 0x3F8;

uint8_t In(uint8_t offset) { return platform::InPort(kCom1 + offset); }
void Out(uint8_t offset, uint8_t value) { platform::OutPort(kCom1 + offset, value); }

platform::Registers Fossil(uint16_t ax) {
  platform::Registers r{};
  r.ax = ax;
  platform::CallInterrupt(0x14, r);
  return r;
}

// What the caller's end holds now, without waiting.
std::string Received(int fd) {
  std::string got;
  char buffer[4096];
  ssize_t n;
  while ((n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) got.append(buffer, static_cast<size_t>(n));
  return got;
}

// A port at 9600 bit/s 8N1 on a line, driven through its registers or its
// INT 14h calls.
struct PortKind {
  const char* name;
  bool (*attach)(int fd, LinePace pace);
  void (*send)(const std::string& text);  // into the FIFO or the output buffer, no waiting
  std::string (*take)();                  // what the port has received, all of it
};

const PortKind kPortKinds[] = {
    {"UART",
     [](int fd, LinePace pace) {
       platform::host::EmulatedUart* uart =
           platform::host::AddUart(platform::host::UartModel::Uart16550A, kCom1, 4);
       std::string error;
       if (uart == nullptr || !platform::host::AttachLine(uart, "fd:" + std::to_string(fd), &error))
         return false;
       platform::host::SetUartPace(uart, pace);
       Out(3, 0x83);
       Out(0, 12);
       Out(1, 0);
       Out(3, 0x03);
       Out(2, 0x07);  // FIFOs on and cleared
       return true;
     },
     [](const std::string& text) {
       for (char c : text) Out(0, static_cast<uint8_t>(c));
     },
     [] {
       std::string got;
       while (In(5) & 0x01) got.push_back(static_cast<char>(In(0)));
       return got;
     }},
    {"FOSSIL",
     [](int fd, LinePace pace) {
       std::string error;
       if (!platform::host::AttachFossilLine(0, "fd:" + std::to_string(fd), &error)) return false;
       platform::host::SetFossilPace(0, pace);
       Fossil(0x0400);  // initialise
       Fossil(0x00E3);  // 9600 8N1
       return true;
     },
     [](const std::string& text) {
       for (char c : text) Fossil(static_cast<uint16_t>(0x0B00 | static_cast<uint8_t>(c)));
     },
     [] {
       std::string got;
       while (Fossil(0x0300).ax & 0x0100) got.push_back(static_cast<char>(Fossil(0x0200).ax & 0xFF));
       return got;
     }},
};

class LinePaceTest : public FixedClockMachineTest {
 protected:
  void TearDown() override {
    FixedClockMachineTest::TearDown();
    if (caller_ >= 0) close(caller_);
    for (const char* name : {"GANTRY_COM1", "GANTRY_COM1_BAUD", "GANTRY_COM1_PACE", "GANTRY_FOSSIL_COM1"})
      unsetenv(name);
  }
  // A socket pair: the line's end (which the machine then owns) and the
  // caller's, kept by the test.
  int LineEnd() {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return -1;
    if (caller_ >= 0) close(caller_);
    caller_ = pair[1];
    return pair[0];
  }
  int caller_ = -1;
};

// Sixteen characters out and forty in: at the line's pace all of them have
// moved after a tenth of a character time (a line not polled looks for
// input every 50 microseconds of machine time), and the receiver never overruns however many
// wait; at the rate each takes its 1042 microseconds at 9600 bit/s.
TEST_F(LinePaceTest, BytesMoveAtTheLinesPaceOrAtTheRate) {
  const std::string out = "sixteen chars ok";
  const std::string in = "forty bytes from the caller's keyboard..";
  ASSERT_EQ(out.size(), 16u);
  ASSERT_EQ(in.size(), 40u);
  for (const PortKind& kind : kPortKinds)
    for (LinePace pace : {LinePace::Line, LinePace::Rate}) {
      bool atRate = pace == LinePace::Rate;
      SCOPED_TRACE(testing::Message() << kind.name << (atRate ? " at the rate" : " at the line's pace"));
      platform::host::ResetMachine();
      ASSERT_TRUE(kind.attach(LineEnd(), pace));
      kind.send(out);
      ASSERT_EQ(send(caller_, in.data(), in.size(), 0), ssize_t(in.size()));
      platform::host::RunMachineFor(kChar9600 / 10);
      std::string got = kind.take();
      std::string sent = Received(caller_);
      if (atRate) {
        EXPECT_EQ(got, "");
        EXPECT_EQ(sent, "");
        platform::host::RunMachineFor(16 * kChar9600);
        EXPECT_EQ(Received(caller_), out);
      } else {
        EXPECT_EQ(got, in);
        EXPECT_EQ(sent, out);
        if (kind.name == std::string("UART")) EXPECT_EQ(In(5) & 0x02, 0) << "no overrun";
      }
    }
}

// A caller who reads nothing on a line at its own pace: the transmitter
// holds its byte while the line has no room, so the program's output stops
// (as flow control would stop it) and nothing is lost; once the caller reads,
// every byte arrives in order.
TEST_F(LinePaceTest, ALineWithNoRoomHoldsTheTransmitterAndLosesNothing) {
  struct Row {
    const char* line;
    bool inBlocks;  // as the kit's transmitter writes its queued run, else 16 bytes into the FIFO
  };
  const Row rows[] = {{"fd:", false}, {"fd:", true}, {"telnet-fd:", false}, {"telnet-fd:", true}};
  constexpr size_t kTotal = 200 * 1024;
  std::string expected;
  for (size_t i = 0; i < kTotal; ++i) expected.push_back(static_cast<char>('A' + i % 26));
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.line) + (row.inBlocks ? " in blocks" : " through the FIFO"));
    platform::host::ResetMachine();
    int line = LineEnd();
    int small = 4096;
    setsockopt(line, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(caller_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    platform::host::EmulatedUart* uart =
        platform::host::AddUart(platform::host::UartModel::Uart16550A, kCom1, 4);
    std::string error;
    ASSERT_TRUE(platform::host::AttachLine(uart, row.line + std::to_string(line), &error)) << error;
    Out(3, 0x83);
    Out(0, 12);
    Out(1, 0);
    Out(3, 0x03);
    Out(2, 0x07);
    platform::host::RunMachineFor(1000);
    Received(caller_);  // a telnet line's offers
    size_t written = 0;
    auto send = [&] {
      if (!(In(5) & 0x20)) return false;
      if (row.inBlocks) {
        uint16_t count = static_cast<uint16_t>(std::min<size_t>(kTotal - written, 5000));
        written += platform::WriteTransmitter(
            kCom1, reinterpret_cast<const uint8_t*>(expected.data() + written), count);
      } else {
        for (int i = 0; i < 16 && written < kTotal; ++i) Out(0, static_cast<uint8_t>(expected[written++]));
      }
      return true;
    };
    for (int stalled = 0; written < kTotal && stalled < 100;) {
      platform::host::RunMachineFor(100);
      stalled = send() ? 0 : stalled + 1;
    }
    EXPECT_LT(written, kTotal) << "the transmitter held while the caller read nothing";

    std::string received;
    for (int quiet = 0; quiet < 50;) {
      std::string now = Received(caller_);
      received += now;
      quiet = now.empty() ? quiet + 1 : 0;
      platform::host::RunMachineFor(100);
      if (written < kTotal && send()) quiet = 0;
    }
    EXPECT_EQ(written, kTotal);
    EXPECT_EQ(received.size(), kTotal);
    EXPECT_TRUE(received == expected) << "every byte, in order";
  }
}

// GANTRY_COM1_PACE at the program's start, for the UART and for the FOSSIL's
// port 0: unset and "line" leave a socket line at its own pace, "rate"
// keeps it at the rate, anything else is reported and changes nothing.
TEST_F(LinePaceTest, ThePaceSettingOfAPort) {
  struct Row {
    const char* pace;  // null: unset
    bool atRate;
  };
  const Row rows[] = {{nullptr, false}, {"line", false}, {"rate", true}, {"slow", false}};
  for (bool fossil : {false, true})
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << (fossil ? "FOSSIL " : "UART ") << (row.pace ? row.pace : "unset"));
      platform::host::ResetMachine();
      std::string setting = "fd:" + std::to_string(LineEnd());
      setenv(fossil ? "GANTRY_FOSSIL_COM1" : "GANTRY_COM1", setting.c_str(), 1);
      unsetenv(fossil ? "GANTRY_COM1" : "GANTRY_FOSSIL_COM1");
      setenv("GANTRY_COM1_BAUD", "9600", 1);
      if (row.pace)
        setenv("GANTRY_COM1_PACE", row.pace, 1);
      else
        unsetenv("GANTRY_COM1_PACE");
      platform::host::AttachConfiguredSerialDevices();
      if (fossil) {
        Fossil(0x0400);
        Fossil(0x00E3);
        Fossil(0x0B00 | 'x');
      } else {
        Out(0, 'x');
      }
      platform::host::RunMachineFor(kChar9600 / 10);
      EXPECT_EQ(Received(caller_), row.atRate ? "" : "x");
      platform::host::RunMachineFor(kChar9600);
      if (row.atRate) EXPECT_EQ(Received(caller_), "x");
    }
}

}  // namespace

// What a busy program sends between its waits goes out a millisecond's
// worth at a time (or a chunk), not at every look at the line, and all of it
// as soon as the program waits.
TEST_F(LinePaceTest, OutputBetweenWaitsLeavesAtTheWaitOrAfterAMillisecond) {
  ASSERT_TRUE(kPortKinds[0].attach(LineEnd(), LinePace::Line));
  platform::host::RunMachineFor(kChar9600);
  Out(0, 'a');
  // A program polling its port: each line-status read takes a microsecond.
  for (int i = 0; i < 200; ++i) In(5);
  EXPECT_EQ(Received(caller_), "") << "not sent at each look";
  platform::host::RunMachineFor(1);
  EXPECT_EQ(Received(caller_), "a") << "sent when the program waits";
  Out(0, 'b');
  for (int i = 0; i < 1200; ++i) In(5);
  EXPECT_EQ(Received(caller_), "b") << "sent after a millisecond of looks";
}

// A block of output written at once (platform::WriteTransmitter, as the
// kit's transmitter does with its queued run): a line at its own pace takes
// it whole and the holding register shows full until the line has sent it,
// at the next wait or a millisecond on; then the transmitter interrupt
// comes, once. A line kept at its rate, and loopback, take one byte as the
// register does.
TEST_F(LinePaceTest, ABlockGoesAsOneAndItsInterruptComesWhenTheLineHasSentIt) {
  const std::string block = "one block of output";
  struct Row {
    const char* what;
    LinePace pace;
    bool loopback;
    uint16_t taken;
  };
  const Row rows[] = {
      {"at the line's pace", LinePace::Line, false, static_cast<uint16_t>(block.size())},
      {"at the rate", LinePace::Rate, false, 1},
      {"in loopback", LinePace::Line, true, 1},
  };
  auto write = [&] {
    return platform::WriteTransmitter(kCom1, reinterpret_cast<const uint8_t*>(block.data()),
                                      static_cast<uint16_t>(block.size()));
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    platform::host::ResetMachine();
    ASSERT_TRUE(kPortKinds[0].attach(LineEnd(), row.pace));
    if (row.loopback) Out(4, 0x10);
    Out(1, 0x02);  // the transmitter interrupt on
    EXPECT_EQ(In(2) & 0x0F, 0x02) << "the empty register's interrupt";
    EXPECT_EQ(write(), row.taken);
    if (row.taken == 1) continue;
    EXPECT_EQ(In(5) & 0x60, 0) << "the register counts as full while the line has the block";
    EXPECT_EQ(In(2) & 0x0F, 0x01) << "no interrupt before the line has sent it";
    platform::host::RunMachineFor(1);  // a wait: the line sends what it holds
    EXPECT_EQ(Received(caller_), block);
    EXPECT_EQ(In(5) & 0x60, 0x60);
    EXPECT_EQ(In(2) & 0x0F, 0x02);
    EXPECT_EQ(In(2) & 0x0F, 0x01) << "once for the block";
  }
  // A program that does not wait: the block is done a millisecond on.
  platform::host::ResetMachine();
  ASSERT_TRUE(kPortKinds[0].attach(LineEnd(), LinePace::Line));
  ASSERT_EQ(write(), block.size());
  for (int i = 0; i < 900; ++i) In(5);  // each line-status read takes a microsecond
  EXPECT_EQ(In(5) & 0x20, 0);
  for (int i = 0; i < 200; ++i) In(5);
  EXPECT_EQ(In(5) & 0x20, 0x20);
  EXPECT_EQ(Received(caller_), block);
}
