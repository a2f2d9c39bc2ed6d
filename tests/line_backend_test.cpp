// The line back ends behind the emulated ports: TCP both ways over loopback
// with a real socket in the test, an inherited descriptor, the settings a
// sysop writes (and the malformed ones), and the devices a program starts
// with.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/caller_line.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_screen.h"
#include "platform/host/host_serial.h"
#include "platform/machine.h"
#include "support/line_timing.h"
#include "support/machine_fixture.h"

namespace {

using platform::host::UartModel;

constexpr uint16_t kCom1 = 0x3F8;

// A socket of the test's own, with a receive timeout so a fault fails the
// test instead of hanging it.
int TestSocket() {
  // The five-second limit is set before any other use, so it also bounds the accept a test makes
  // on a socket from Listen.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  timeval limit{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  return fd;
}

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Listens on a loopback port the system picks.
int Listen(uint16_t* port) {
  int fd = TestSocket();
  sockaddr_in address = Loopback(0);
  // Binding to port 0 lets the system choose, so the number is known only after the bind;
  // getsockname then overwrites the address with the real port.
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(fd, 1);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  *port = ntohs(address.sin_port);
  return fd;
}

// Loops because a stream may hand over the bytes in pieces. On a timeout, an error or a closed
// peer it returns what it has, so callers see a short string that fails their comparison.
std::string ReceiveExactly(int fd, size_t count) {
  std::string got;
  char buffer[256];
  while (got.size() < count) {
    // The request is capped at what is still missing, so bytes beyond the count stay in the socket
    // for a later call.
    ssize_t n = recv(fd, buffer, std::min(sizeof buffer, count - got.size()), 0);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

class LineBackendTest : public FixedClockMachineTest {
 protected:
  // The settings live in the process environment, which outlasts a test; left set, they would
  // configure the machine of the next test in the same run.
  void TearDown() override {
    FixedClockMachineTest::TearDown();
    for (const char* name :
         {"GANTRY_COM1", "GANTRY_COM2", "GANTRY_COM2_UART", "GANTRY_FOSSIL", "GANTRY_FOSSIL_COM1"})
      unsetenv(name);
  }

  // Offsets follow the UART's register layout: 0 is data, 3 line control, 5 line status and 6
  // modem status.
  static uint8_t In(uint8_t offset) { return platform::InPort(kCom1 + offset); }
  static void Out(uint8_t offset, uint8_t value) { platform::OutPort(kCom1 + offset, value); }
  static void Set115200() {
    // Bit 7 of line control turns offsets 0 and 1 into the divisor latch. Divisor 1 gives 115200,
    // and the final 0x03 selects 8N1 and closes the latch; without it, data reads and writes would
    // hit the divisor.
    Out(3, 0x83);
    Out(0, 1);
    Out(1, 0);
    Out(3, 0x03);
  }
  // Reads what the UART receives until `count` bytes or a bounded number of
  // character times have passed on the fixed clock.
  static std::string ReadUart(size_t count) {
    // Time moves one character per step, then the inner loop drains whatever is ready. The result
    // can therefore be longer than count if more has arrived, and shorter if 1000 steps pass
    // first.
    std::string got;
    for (int step = 0; step < 1000 && got.size() < count; ++step) {
      platform::host::RunMachineFor(kChar115200);
      while (In(5) & 0x01) got.push_back(static_cast<char>(In(0)));
    }
    return got;
  }
  // Waits for the transmitter-empty bit (0x20) before each character, so none overwrites the one
  // before it. The two extra character times let the last one leave the holding and shift
  // registers.
  static void SendUart(const std::string& text) {
    for (char c : text) {
      while (!(In(5) & 0x20)) platform::host::RunMachineFor(kChar115200);
      Out(0, static_cast<uint8_t>(c));
    }
    platform::host::RunMachineFor(2 * kChar115200);
  }
};

TEST_F(LineBackendTest, TcpConnectionOutCarriesBytesBothWaysAndItsEndDropsCarrier) {
  uint16_t port;
  // The listener has to exist before AttachLine, which makes the outgoing connection that accept
  // then picks up.
  int listener = Listen(&port);
  platform::host::EmulatedUart* uart = platform::host::AddUart(UartModel::Uart16550A, kCom1, 4);
  std::string error;
  ASSERT_TRUE(platform::host::AttachLine(uart, "tcp:127.0.0.1:" + std::to_string(port), &error)) << error;
  int caller = accept(listener, nullptr, nullptr);
  ASSERT_GE(caller, 0);
  Set115200();
  EXPECT_EQ(In(6) & 0xB0, 0xB0);  // carrier, DSR and CTS: the connection is up

  ASSERT_EQ(send(caller, "hello", 5, 0), 5);
  EXPECT_EQ(ReadUart(5), "hello");
  // A modem hang-up command is sent to show that it travels as plain data and reaches the peer
  // unchanged.
  SendUart("ATH0\r");
  EXPECT_EQ(ReceiveExactly(caller, 5), "ATH0\r");

  // Reading modem status clears its change bits, so the 0x08 expected below can come only from the
  // close that follows.
  In(6);
  close(caller);
  ReadUart(0);
  platform::host::RunMachineFor(kChar115200);
  EXPECT_EQ(In(6) & 0x88, 0x08);  // carrier gone, and the change seen
  close(listener);
}

TEST_F(LineBackendTest, TcpListenWaitsForTheCallerWithoutCarrier) {
  uint16_t port;
  int probe = Listen(&port);  // a free port: taken, then handed over
  close(probe);
  platform::host::EmulatedUart* uart = platform::host::AddUart(UartModel::Uart16550A, kCom1, 4);
  std::string error;
  ASSERT_TRUE(platform::host::AttachLine(uart, "tcp-listen:127.0.0.1:" + std::to_string(port), &error))
      << error;
  Set115200();
  platform::host::RunMachineFor(kChar115200);
  // Attaching succeeds with nobody connected, and carrier stays down. This read also clears the
  // change bits, so 0x88 further on means carrier is up (0x80) and has changed since (0x08).
  EXPECT_EQ(In(6) & 0x80, 0x00);

  int caller = TestSocket();
  sockaddr_in address = Loopback(port);
  ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  platform::host::RunMachineFor(kChar115200);
  EXPECT_EQ(In(6) & 0x88, 0x88);
  ASSERT_EQ(send(caller, "\x1b[1;1R", 6, 0), 6);
  EXPECT_EQ(ReadUart(6), "\x1b[1;1R");
  close(caller);
}

TEST_F(LineBackendTest, InheritedDescriptorIsALineAndTheFossilUsesItToo) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  timeval limit{5, 0};
  setsockopt(pair[1], SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::string error;
  ASSERT_TRUE(platform::host::AttachFossilLine(0, "fd:" + std::to_string(pair[0]), &error)) << error;
  // The FOSSIL call takes its function in AH and its port in DX. Zeroed registers select port 0,
  // the one attached above, and are rebuilt for each call because the previous one may have
  // changed them.
  platform::Registers r{};
  r.ax = 0x0400;
  platform::CallInterrupt(0x14, r);
  EXPECT_EQ(r.ax, 0x1954);
  r = platform::Registers{};
  r.ax = 0x0300;
  platform::CallInterrupt(0x14, r);
  EXPECT_EQ(r.ax & 0x80, 0x80);  // carrier: the descriptor is open

  ASSERT_EQ(send(pair[1], "k", 1, 0), 1);
  r = platform::Registers{};
  r.ax = 0x0200;
  platform::CallInterrupt(0x14, r);
  EXPECT_EQ(r.ax, 'k');
  r = platform::Registers{};
  r.ax = 0x0100 | 'w';
  platform::CallInterrupt(0x14, r);
  r = platform::Registers{};
  r.ax = 0x0800;  // wait until it is out
  platform::CallInterrupt(0x14, r);
  platform::host::RunMachineFor(1000);
  EXPECT_EQ(ReceiveExactly(pair[1], 1), "w");
  close(pair[1]);
}

// The program ends the call (the sysop's hang-up) on a socket the BBS
// handed over and keeps a copy of: the caller is cut off all the same, and
// the port's carrier drops.
TEST_F(LineBackendTest, EndingTheCallShutsAHandedOverSocketForEveryHolder) {
  for (const char* kind : {"fd:", "telnet-fd:"}) {
    SCOPED_TRACE(kind);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    int bbsCopy = dup(pair[0]);
    timeval limit{5, 0};
    setsockopt(pair[1], SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    platform::host::EmulatedUart* uart = platform::host::AddUart(UartModel::Uart16550A, kCom1, 4);
    std::string error;
    ASSERT_TRUE(platform::host::AttachLine(uart, kind + std::to_string(pair[0]), &error)) << error;
    Set115200();
    platform::host::RunMachineFor(kChar115200);
    EXPECT_EQ(In(6) & 0x80, 0x80);
    platform::EndCall(0);
    platform::host::RunMachineFor(kChar115200);
    EXPECT_EQ(In(6) & 0x80, 0x00);
    // The caller reads the end of the connection (after any negotiation).
    char buffer[64];
    ssize_t n;
    while ((n = recv(pair[1], buffer, sizeof buffer, 0)) > 0) {
    }
    EXPECT_EQ(n, 0);
    close(bbsCopy);
    close(pair[1]);
    platform::host::ResetMachine();
  }
}

TEST_F(LineBackendTest, PtyHasCarrierWhileAProgramHoldsTheOtherSide) {
  platform::host::EmulatedUart* uart = platform::host::AddUart(UartModel::Uart16550A, kCom1, 4);
  testing::internal::CaptureStderr();
  std::string error;
  bool attached = platform::host::AttachLine(uart, "pty", &error);
  // The capture ends before the assertion on the result, so a failed attach does not leave stderr
  // redirected.
  std::string told = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(attached) << error;
  const std::string prefix = "serial line on ";
  ASSERT_EQ(told.rfind(prefix, 0), 0u) << told;
  std::string name = told.substr(prefix.size());
  // Strips the trailing newline, leaving a bare device path for open.
  name.erase(name.find_last_not_of('\n') + 1);
  Set115200();
  platform::host::RunMachineFor(kChar115200);
  EXPECT_EQ(In(6) & 0x80, 0x00);

  int other = open(name.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0) << name;
  // In the terminal's default line mode, a read here would wait for a newline and input would be
  // echoed back. Raw mode lets "ok" through as it arrives.
  termios raw{};
  tcgetattr(other, &raw);
  cfmakeraw(&raw);
  tcsetattr(other, TCSANOW, &raw);
  platform::host::RunMachineFor(kChar115200);
  EXPECT_EQ(In(6) & 0x88, 0x88);
  ASSERT_EQ(write(other, "pt", 2), 2);
  EXPECT_EQ(ReadUart(2), "pt");
  SendUart("ok");
  // The two characters may leave in two sends, a character's time apart.
  std::string got;
  // Alternates up to 10 ms of real waiting with one character time on the machine's clock, because
  // the second character leaves only when that clock moves. A hundred attempts bound the loop.
  for (int attempt = 0; attempt < 100 && got.size() < 2; ++attempt) {
    char bytes[2];
    pollfd ready{other, POLLIN, 0};
    ssize_t n = poll(&ready, 1, 10) == 1 ? read(other, bytes, 2 - got.size()) : 0;
    if (n > 0) got.append(bytes, static_cast<size_t>(n));
    if (got.size() < 2) platform::host::RunMachineFor(kChar115200);
  }
  EXPECT_EQ(got, "ok");
  close(other);
  platform::host::RunMachineFor(kChar115200);
  EXPECT_EQ(In(6) & 0x88, 0x08);
}

// A host serial device, stood in for by the terminal side of a pty the test
// holds: the rate and stop bits the program sets reach it through termios.
// (A pty keeps 8 data bits without parity whatever it is told, so those two
// cannot be seen this way.)
TEST_F(LineBackendTest, SerialDeviceTakesTheProgramsLineFormatAndCarriesBytes) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string device = ptsname(master);
  termios raw{};
  platform::host::EmulatedUart* uart = platform::host::AddUart(UartModel::Uart16550A, kCom1, 4);
  std::string error;
  ASSERT_TRUE(platform::host::AttachLine(uart, "serial:" + device, &error)) << error;
  struct Row {
    uint16_t divisor;
    uint8_t lcr;
    speed_t speed;
    bool twoStops;
  };
  // The divisor is 115200 over the rate: 115200 / 48 = 2400. In 0x1A the low bits 10 mean 7 data
  // bits, bit 2 clear means one stop bit, and bits 3 and 4 mean even parity. Divisor 384 is 0x180,
  // so that row also needs the high latch byte.
  const Row rows[] = {
      {48, 0x1A, B2400, false},  // 2400 7E1
      {12, 0x07, B9600, true},   // 9600 8N2
      {1, 0x0F, B115200, true},  // 115200 8O2
      {384, 0x03, B300, false},  // 300 8N1
  };
  // Terminal settings belong to the device, not to a descriptor, so this second opening sees what
  // the back end has set.
  int view = open(device.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(view, 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.divisor);
    Out(3, 0x80);
    Out(0, static_cast<uint8_t>(row.divisor));
    Out(1, static_cast<uint8_t>(row.divisor >> 8));
    Out(3, row.lcr);
    ASSERT_EQ(tcgetattr(view, &raw), 0);
    EXPECT_EQ(cfgetospeed(&raw), row.speed);
    EXPECT_EQ((raw.c_cflag & CSTOPB) != 0, row.twoStops);
  }
  // The last row leaves 300 baud, where a character lasts 384 times as long. Three would take 1152
  // of ReadUart's steps, past its limit of 1000.
  Set115200();
  ASSERT_EQ(write(master, "dev", 3), 3);
  EXPECT_EQ(ReadUart(3), "dev");
  close(view);
  close(master);
}

TEST_F(LineBackendTest, MalformedOrUnopenableSettingsAreRefusedWithAReason) {
  const char* settings[] = {
      "",
      "tcp",
      "tcp:127.0.0.1",
      "tcp:127.0.0.1:99999",
      "tcp::23",
      "tcp-listen:bbs.example:23",
      "serial:",
      "serial:/nonexistent/ttyS9",
      "fd:",
      "fd:x",
      "fd:987654",
      "pty:extra",
      "modem:1",
  };
  platform::host::EmulatedUart* uart = platform::host::AddUart(UartModel::Uart16550A, kCom1, 4);
  for (const char* setting : settings) {
    SCOPED_TRACE(setting);
    std::string error;
    EXPECT_FALSE(platform::host::AttachLine(uart, setting, &error));
    EXPECT_FALSE(error.empty());
  }
  // A setting of no known form is answered with every form there is.
  const std::string forms =
      "tcp-listen:ADDRESS:PORT, tcp:HOST:PORT, telnet-listen:ADDRESS:PORT, telnet:HOST:PORT, pty, stdio, "
      "serial:DEVICE, fd:N or telnet-fd:N";
  for (const char* setting : {"modem:1", "pty:extra", "stdio:", "telnet-fd:x"}) {
    std::string error;
    EXPECT_FALSE(platform::host::AttachLine(uart, setting, &error));
    EXPECT_EQ(error, "\"" + std::string(setting) + "\" is not a line setting (" + forms + ")");
  }
}

TEST_F(LineBackendTest, ProgramStartAttachesWhatTheSettingsSayAndResetTakesItAway) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  int fossilPair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fossilPair), 0);
  setenv("GANTRY_COM1", "modem:1", 1);  // not a line: COM1 is left out
  setenv("GANTRY_COM2", ("fd:" + std::to_string(pair[0])).c_str(), 1);
  setenv("GANTRY_COM2_UART", "16450", 1);
  setenv("GANTRY_FOSSIL_COM1", ("fd:" + std::to_string(fossilPair[0])).c_str(), 1);
  platform::host::AttachConfiguredSerialDevices();

  EXPECT_EQ(platform::host::UartAt(0x3F8), nullptr);
  // With no UART at COM1, its line status port reads 0xFF, as an empty bus does.
  EXPECT_EQ(platform::InPort(0x3FD), 0xFF);
  ASSERT_NE(platform::host::UartAt(0x2F8), nullptr);
  EXPECT_EQ(platform::ReadFarWord(0x0040, 0x0002), 0x02F8);  // COM2's base in the BIOS data area
  platform::OutPort(0x2FF, 0x5A);
  EXPECT_EQ(platform::InPort(0x2FF), 0x5A);  // a scratch register
  // Asks for FIFOs with the highest trigger level. A 16550A would answer with both top bits set in
  // the identification register; the 16450 chosen above leaves them clear.
  platform::OutPort(0x2FA, 0xC7);
  EXPECT_EQ(platform::InPort(0x2FA) & 0xC0, 0x00);  // no FIFO
  EXPECT_TRUE(platform::host::FossilInstalled());
  platform::Registers r{};
  r.ax = 0x0400;
  platform::CallInterrupt(0x14, r);
  EXPECT_EQ(r.ax, 0x1954);

  platform::host::ResetMachine();
  EXPECT_EQ(platform::host::UartAt(0x2F8), nullptr);
  EXPECT_EQ(platform::InPort(0x2FF), 0xFF);
  EXPECT_FALSE(platform::host::FossilInstalled());
  r = platform::Registers{};
  r.ax = 0x0400;
  platform::CallInterrupt(0x14, r);
  // With no driver to answer, AX comes back as it was passed in.
  EXPECT_EQ(r.ax, 0x0400);
  close(pair[1]);
  close(fossilPair[1]);
}

TEST_F(LineBackendTest, FossilPresentOrAbsentBySetting) {
  struct Row {
    const char* fossil;
    bool withPort;
    bool installed;
  };
  // An explicit setting wins: "1" installs the driver without a port, and "0" keeps it out even
  // with one. Unset, the driver follows the port.
  const Row rows[] = {{nullptr, false, false}, {"1", false, true}, {"0", true, false}, {nullptr, true, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << (row.fossil ? row.fossil : "unset")
                                    << (row.withPort ? " with" : " without") << " a port");
    // Each row starts from a machine without devices, so an installed driver cannot carry over
    // from the row before.
    platform::host::ResetMachine();
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    if (row.fossil)
      setenv("GANTRY_FOSSIL", row.fossil, 1);
    else
      unsetenv("GANTRY_FOSSIL");
    if (row.withPort)
      setenv("GANTRY_FOSSIL_COM1", ("fd:" + std::to_string(pair[0])).c_str(), 1);
    else
      unsetenv("GANTRY_FOSSIL_COM1");
    platform::host::AttachConfiguredSerialDevices();
    EXPECT_EQ(platform::host::FossilInstalled(), row.installed);
    platform::host::ResetMachine();
    // The test closes its first descriptor unless the driver was installed with it. In the "0" row
    // the setting names the descriptor but no driver takes it, so it is still the test's to close;
    // in the last row it is not.
    if (!row.installed || !row.withPort) close(pair[0]);
    close(pair[1]);
  }
}

}  // namespace
