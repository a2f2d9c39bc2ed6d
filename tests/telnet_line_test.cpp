// Telnet lines as a program's port sees them: the offers a caller gets on
// connecting, the caller's negotiation answered and never received as data
// (also when it comes a byte at a time), Enter as one CR, 0xFF doubled on
// the way out, two telnet lines facing each other falling silent, and each
// new caller on a listening line starting afresh. Byte values are the
// protocol's own (RFC 854, 856, 857, 858).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/host/host_machine.h"
#include "platform/host/host_screen.h"
#include "platform/host/host_serial.h"
#include "platform/machine.h"
#include "support/machine_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using platform::host::UartModel;

constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240, NOP = 241;
constexpr uint8_t BINARY = 0, ECHO = 1, SGA = 3, TM = 6, TTYPE = 24, NAWS = 31, LINEMODE = 34;
constexpr uint16_t kCom1 = 0x3F8;
constexpr uint16_t kCom2 = 0x2F8;
constexpr uint64_t kChar115200 = 87;  // microseconds, 10 bits

const Bytes kOffers = {IAC, WILL, ECHO, IAC, WILL, SGA, IAC, DO, SGA, IAC, WILL, BINARY, IAC, DO, BINARY};

void Set115200(uint16_t base) {
  platform::OutPort(base + 3, 0x83);
  platform::OutPort(base + 0, 1);
  platform::OutPort(base + 1, 0);
  platform::OutPort(base + 3, 0x03);
}

std::string ReadUart(uint16_t base) {
  std::string got;
  for (int quiet = 0; quiet < 20; ++quiet) {
    platform::host::RunMachineFor(kChar115200);
    while (platform::InPort(base + 5) & 0x01) {
      got.push_back(static_cast<char>(platform::InPort(base)));
      quiet = 0;
    }
  }
  return got;
}

void SendUart(uint16_t base, const Bytes& bytes) {
  for (uint8_t byte : bytes) {
    while (!(platform::InPort(base + 5) & 0x20)) platform::host::RunMachineFor(kChar115200);
    platform::OutPort(base, byte);
  }
  platform::host::RunMachineFor(3 * kChar115200);
}

// Much output, sixteen bytes at a time through the transmit FIFO: a port
// that does not look at CTS.
void SendUartInBursts(uint16_t base, const Bytes& bytes) {
  platform::OutPort(base + 2, 0x07);  // FIFOs on, both reset
  for (size_t at = 0; at < bytes.size();) {
    while (!(platform::InPort(base + 5) & 0x20)) platform::host::RunMachineFor(16 * kChar115200);
    for (size_t end = std::min(at + 16, bytes.size()); at < end; ++at) platform::OutPort(base, bytes[at]);
  }
  platform::host::RunMachineFor(20 * kChar115200);
}

// Everything the socket holds now, after the machine has had time to send.
Bytes Drain(int fd) {
  platform::host::RunMachineFor(2000);
  Bytes got;
  uint8_t buffer[512];
  ssize_t n;
  while ((n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) got.insert(got.end(), buffer, buffer + n);
  return got;
}

void Send(int fd, const Bytes& bytes) {
  ASSERT_EQ(send(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
}

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class TelnetLineTest : public FixedClockMachineTest {
 protected:
  void TearDown() override {
    FixedClockMachineTest::TearDown();
    for (int fd : closeAtEnd_) close(fd);
  }

  // COM at `base` on "telnet-fd:" one end of a socket pair; the other is
  // the caller's, returned.
  int TelnetUart(uint16_t base, uint8_t irq) {
    int pair[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    closeAtEnd_.push_back(pair[1]);
    platform::host::EmulatedUart* uart = platform::host::AddUart(UartModel::Uart16550A, base, irq);
    std::string error;
    EXPECT_TRUE(platform::host::AttachLine(uart, "telnet-fd:" + std::to_string(pair[0]), &error)) << error;
    Set115200(base);
    return pair[1];
  }

  std::vector<int> closeAtEnd_;
};

TEST_F(TelnetLineTest, ACallerIsOfferedCharacterModeAndItsNegotiationIsAnsweredNeverReceived) {
  int caller = TelnetUart(kCom1, 4);
  EXPECT_EQ(Drain(caller), kOffers);

  // In order on one connection: what the caller sends, the answer it gets,
  // the data the port receives.
  struct Row {
    const char* what;
    Bytes sent;
    Bytes answer;
    std::string data;
  };
  const Row rows[] = {
      {"agreement to the offers",
       {IAC, DO, ECHO, IAC, DO, SGA, IAC, WILL, SGA, IAC, DO, BINARY, IAC, WILL, BINARY},
       {},
       ""},
      {"an option already on", {IAC, DO, ECHO, 'a', IAC, WILL, SGA}, {}, "a"},
      {"an unknown option is refused",
       {IAC, WILL, TTYPE, IAC, WILL, NAWS, IAC, DO, LINEMODE},
       {IAC, DONT, TTYPE, IAC, DONT, NAWS, IAC, WONT, LINEMODE},
       ""},
      {"a refusal is repeated when asked again",
       {IAC, WILL, TTYPE, IAC, DO, LINEMODE, 'b'},
       {IAC, DONT, TTYPE, IAC, WONT, LINEMODE},
       "b"},
      {"each TIMING-MARK is answered (the client holds its output till then)",
       {IAC, DO, TM, IAC, DO, TM},
       {IAC, WONT, TM, IAC, WONT, TM},
       ""},
      {"the caller may not echo", {IAC, WILL, ECHO}, {IAC, DONT, ECHO}, ""},
      {"an option turned off is confirmed once", {IAC, DONT, ECHO, IAC, DONT, ECHO}, {IAC, WONT, ECHO}, ""},
      {"and may be turned on again", {IAC, DO, ECHO}, {IAC, WILL, ECHO}, ""},
      {"subnegotiations",
       {'c', IAC, SB, NAWS, 0, 80, 0, 24, IAC, SE, 'd', IAC, SB, TTYPE, 0, IAC, IAC, 'x', IAC, SE},
       {},
       "cd"},
      {"a subnegotiation without its end, long, ended by the next command",
       [] {
         Bytes flood = {IAC, SB, NAWS};
         flood.insert(flood.end(), 6000, 'y');
         flood.insert(flood.end(), {IAC, NOP, 'l', IAC, SE, 'm'});
         return flood;
       }(),
       {},
       "lm"},
      {"commands and a doubled IAC",
       {IAC, NOP, 'e', IAC, IAC, 'f'},
       {},
       "e\xFF"
       "f"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Send(caller, row.sent);
    EXPECT_EQ(ReadUart(kCom1), row.data);
    EXPECT_EQ(Drain(caller), row.answer);
  }
}

// CR both ways, with the caller's answer to the BINARY offers: out of
// BINARY Enter comes as CR NUL or CR LF and a CR the program sends goes as
// CR NUL unless LF follows (RFC 854); in BINARY the bytes pass as they are.
TEST_F(TelnetLineTest, CarriageReturnsInAndOutOfBinary) {
  struct Row {
    const char* what;
    Bytes answers;  // to the offers
    Bytes keys;     // in two reads: the second starts with the last byte
    std::string data;
    Bytes wire;  // for the program's "a\rb\r\nc\r" then "d"
  };
  const Row rows[] = {
      {"BINARY refused both ways",
       {IAC, DONT, BINARY, IAC, WONT, BINARY},
       {'g', 13, 0, 'h', 13, 10, 'i', 13, 'j', 10, 13, 0},
       "g\rh\ri\rj\n\r",
       {'a', 13, 0, 'b', 13, 10, 'c', 13, 0, 'd'}},
      {"BINARY both ways",
       {IAC, DO, BINARY, IAC, WILL, BINARY},
       {'g', 13, 0, 'h', 13, 10, 'i', 13, 0},
       std::string("g\r\0h\r\ni\r\0", 9),
       {'a', 13, 'b', 13, 10, 'c', 13, 'd'}},
      {"no answer yet (a socket the BBS has set up)",
       {},
       {'g', 13, 0, 'h', 13, 10, 'i', 13, 0},
       "g\rh\ri\r",
       {'a', 13, 'b', 13, 10, 'c', 13, 'd'}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    platform::host::ResetMachine();
    int caller = TelnetUart(kCom1, 4);
    Drain(caller);
    Send(caller, row.answers);
    Send(caller, Bytes(row.keys.begin(), row.keys.end() - 1));
    std::string data = ReadUart(kCom1);
    Send(caller, Bytes(row.keys.end() - 1, row.keys.end()));
    data += ReadUart(kCom1);
    EXPECT_EQ(data, row.data);
    EXPECT_EQ(Drain(caller), Bytes{});
    SendUart(kCom1, {'a', 13, 'b', 13, 10, 'c', 13});
    Bytes wire = Drain(caller);
    SendUart(kCom1, {'d'});
    Bytes more = Drain(caller);
    wire.insert(wire.end(), more.begin(), more.end());
    EXPECT_EQ(wire, row.wire);
  }
}

TEST_F(TelnetLineTest, NegotiationSplitAcrossReadsIsStillTakenOut) {
  int caller = TelnetUart(kCom1, 4);
  Drain(caller);
  const Bytes stream = {'a', IAC, WILL, TTYPE, IAC, SB, NAWS, 0,   80, 0,
                        24,  IAC, SE,   'b',   13,  0,  IAC,  IAC, 'c'};
  std::string data;
  for (uint8_t byte : stream) {
    Send(caller, {byte});
    data += ReadUart(kCom1);
  }
  EXPECT_EQ(data,
            "ab\r\xFF"
            "c");
  EXPECT_EQ(Drain(caller), (Bytes{IAC, DONT, TTYPE}));
}

// Keys mixed with every kind of command, in chunks of random size: the port
// receives exactly the keys (a doubled IAC as one 0xFF), whatever is
// negotiated. A fixed seed keeps the run the same each time.
TEST_F(TelnetLineTest, RandomNegotiationAmongKeysNeverReachesThePort) {
  int caller = TelnetUart(kCom1, 4);
  Drain(caller);
  std::mt19937 random(14);
  Bytes stream;
  std::string keys;
  for (int piece = 0; piece < 400; ++piece) {
    switch (random() % 6) {
      case 0: {  // a negotiation
        const uint8_t verbs[] = {WILL, WONT, DO, DONT};
        stream.insert(stream.end(), {IAC, verbs[random() % 4], static_cast<uint8_t>(random() % 40)});
        break;
      }
      case 1: {  // a subnegotiation, with a doubled IAC inside now and then
        stream.insert(stream.end(), {IAC, SB, static_cast<uint8_t>(random() % 40)});
        for (int n = random() % 8; n > 0; --n) stream.push_back(static_cast<uint8_t>(random() % 255));
        if (random() % 2) stream.insert(stream.end(), {IAC, IAC});
        for (int n = random() % 8; n > 0; --n) stream.push_back(static_cast<uint8_t>(random() % 255));
        stream.insert(stream.end(), {IAC, SE});
        break;
      }
      case 2:
        stream.insert(stream.end(), {IAC, NOP});
        break;
      case 3:
        stream.insert(stream.end(), {IAC, IAC});
        keys.push_back('\xFF');
        break;
      default: {  // keys: anything but IAC, CR and the NUL or LF a CR would take
        uint8_t key = static_cast<uint8_t>(' ' + random() % 200);
        stream.push_back(key);
        keys.push_back(static_cast<char>(key));
      }
    }
  }
  std::string received;
  for (size_t at = 0; at < stream.size();) {
    size_t chunk = std::min<size_t>(1 + random() % 7, stream.size() - at);
    Send(caller, Bytes(stream.begin() + at, stream.begin() + at + chunk));
    at += chunk;
    received += ReadUart(kCom1);
    Drain(caller);  // the answers, whatever they are
  }
  EXPECT_EQ(received, keys);
}

TEST_F(TelnetLineTest, AByteFFTheProgramSendsGoesOutDoubled) {
  int caller = TelnetUart(kCom1, 4);
  Drain(caller);
  SendUart(kCom1, {'A', 0xFF, 'B', 0xFE, 0xFF, 0xFF});
  EXPECT_EQ(Drain(caller), (Bytes{'A', IAC, IAC, 'B', 0xFE, IAC, IAC, IAC, IAC}));
}

// What a caller's client makes of the wire: the data, the negotiations,
// and the first thing it could not read (empty when there is none): an IAC
// that neither doubles a 0xFF nor begins a negotiation, one cut off at the
// end, and, out of BINARY, a CR that is not followed by NUL or LF.
struct Decoded {
  std::string data;
  std::vector<Bytes> negotiations;
  std::string fault;
};

Decoded DecodeTelnet(const Bytes& wire, bool crPairs) {
  Decoded out;
  bool crOpen = false;
  auto data = [&](uint8_t byte) {
    if (crOpen && byte != 0 && byte != 10) out.fault = "a CR followed by data " + std::to_string(byte);
    if (crOpen && out.fault.empty()) {
      crOpen = false;
      if (byte == 0) return;  // CR NUL: the CR alone
    } else {
      crOpen = crPairs && byte == 13;
    }
    out.data.push_back(static_cast<char>(byte));
  };
  for (size_t at = 0; at < wire.size() && out.fault.empty();) {
    if (wire[at] != IAC) {
      data(wire[at]);
      ++at;
    } else if (at + 1 == wire.size()) {
      out.fault = "an IAC cut off at the end";
    } else if (wire[at + 1] == IAC) {
      data(0xFF);
      at += 2;
    } else if (wire[at + 1] >= WILL && wire[at + 1] <= DONT && at + 2 < wire.size()) {
      out.negotiations.push_back(Bytes(wire.begin() + at, wire.begin() + at + 3));
      at += 3;
    } else {
      out.fault = "IAC followed by " + std::to_string(wire[at + 1]) + " at " + std::to_string(at);
    }
  }
  if (out.fault.empty() && crOpen) out.fault = "a CR without its NUL or LF at the end";
  return out;
}

// Output written in blocks (as the kit's transmitter writes its queued run)
// goes on the wire as the same bytes written one by one do, in and out of
// BINARY: 0xFF doubled, and out of BINARY each CR paired with its LF or a
// NUL, also where a block ends on the CR or on the 0xFF.
TEST_F(TelnetLineTest, OutputInBlocksGoesOnTheWireAsByteByByte) {
  const std::vector<Bytes> blocks = {
      {'a', 13, 'b', 13, 10, 'c', 0xFF, 13}, {10, 'd', 0xFF}, {13}, {'e', 13, 13, 'f'}};
  struct Mode {
    const char* what;
    Bytes answers;
    bool crPairs;
  };
  const Mode modes[] = {
      {"BINARY refused", {IAC, DONT, BINARY, IAC, WONT, BINARY}, true},
      {"in BINARY", {IAC, DO, BINARY, IAC, WILL, BINARY}, false},
      {"no answer yet", {}, false},
  };
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.what);
    Bytes wires[2];
    for (bool inBlocks : {false, true}) {
      platform::host::ResetMachine();
      int caller = TelnetUart(kCom1, 4);
      Drain(caller);
      Send(caller, mode.answers);
      ReadUart(kCom1);
      for (const Bytes& block : blocks) {
        if (!inBlocks) {
          SendUart(kCom1, block);
          continue;
        }
        while (!(platform::InPort(kCom1 + 5) & 0x20)) platform::host::RunMachineFor(kChar115200);
        EXPECT_EQ(platform::WriteTransmitter(kCom1, block.data(), static_cast<uint16_t>(block.size())),
                  block.size());
      }
      wires[inBlocks] = Drain(caller);
    }
    EXPECT_EQ(wires[1], wires[0]);
    Decoded got = DecodeTelnet(wires[1], mode.crPairs);
    EXPECT_EQ(got.fault, "");
    EXPECT_EQ(got.data, "a\rb\r\nc\xff\r\nd\xff\re\r\rf");
  }
}

// A caller who reads nothing on a telnet line kept at the rate (a modem's
// pace, whose full buffer loses output; at the line's own pace the
// transmitter waits for room instead) while the program sends 0xFF and CR
// bytes past the limit on unsent output: what is lost is whole data bytes
// (one run of them), never half of a doubled IAC or of a CR NUL, and a request
// the caller makes while the queue is full still gets its answer. Every
// byte of the pattern goes out as a pair (out of BINARY), so half the
// places the limit can fall on split one; each row starts the pattern a
// byte later, moving that place.
TEST_F(TelnetLineTest, OutputPastTheLimitIsLostInWholeBytes) {
  const Bytes pattern = {0xFF, 13};
  struct Mode {
    const char* what;
    Bytes answers;  // to the offers
    bool crPairs;
  };
  const Mode modes[] = {
      {"BINARY refused", {IAC, DONT, BINARY, IAC, WONT, BINARY}, true},
      {"in BINARY", {}, false},
  };
  for (const Mode& mode : modes) {
    for (size_t shift = 0; shift < 4; ++shift) {
      SCOPED_TRACE(std::string(mode.what) + ", pattern after " + std::to_string(shift) + " bytes");
      platform::host::ResetMachine();
      int pair[2];
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
      closeAtEnd_.push_back(pair[1]);
      int small = 4096;  // the kernel holds little of what the caller does not read
      setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
      platform::host::EmulatedUart* uart = platform::host::AddUart(UartModel::Uart16550A, kCom1, 4);
      std::string error;
      ASSERT_TRUE(platform::host::AttachLine(uart, "telnet-fd:" + std::to_string(pair[0]), &error)) << error;
      platform::host::SetUartPace(uart, platform::host::LinePace::Rate);
      Set115200(kCom1);
      int caller = pair[1];
      Drain(caller);
      Send(caller, mode.answers);
      ReadUart(kCom1);

      // Past 64 KiB on the wire and what the kernel holds besides.
      Bytes sent(shift, 'x');
      while (sent.size() < 56 * 1024) sent.insert(sent.end(), pattern.begin(), pattern.end());
      SendUartInBursts(kCom1, sent);
      Send(caller, {IAC, DO, TM});
      Bytes wire;
      for (int quiet = 0; quiet < 3;) {
        Bytes more = Drain(caller);
        wire.insert(wire.end(), more.begin(), more.end());
        quiet = more.empty() ? quiet + 1 : 0;
      }
      const Bytes tail = {'e', 'n', 'd'};
      SendUart(kCom1, tail);
      Bytes more = Drain(caller);
      wire.insert(wire.end(), more.begin(), more.end());
      sent.insert(sent.end(), tail.begin(), tail.end());

      Decoded got = DecodeTelnet(wire, mode.crPairs);
      EXPECT_EQ(got.fault, "");
      EXPECT_EQ(got.negotiations, std::vector<Bytes>{(Bytes{IAC, WONT, TM})});
      // The data is what was sent with one run of whole bytes taken out.
      std::string all = Text(sent);
      ASSERT_LT(got.data.size(), all.size()) << "nothing was lost: the limit was never reached";
      size_t prefix = 0, suffix = 0;
      while (prefix < got.data.size() && got.data[prefix] == all[prefix]) ++prefix;
      while (suffix < got.data.size() - prefix &&
             got.data[got.data.size() - 1 - suffix] == all[all.size() - 1 - suffix])
        ++suffix;
      EXPECT_EQ(prefix + suffix, got.data.size()) << "kept " << prefix << " bytes, then something else";
    }
  }
}

// Two telnet lines on one connection (each offers, each answers the other):
// the exchange ends, and neither port receives a byte of it.
TEST_F(TelnetLineTest, TwoTelnetLinesFacingEachOtherFallSilent) {
  int first = TelnetUart(kCom1, 4);
  int second = TelnetUart(kCom2, 3);
  size_t carried = 0;
  int quietRounds = 0;
  for (int round = 0; round < 200 && quietRounds < 10; ++round) {
    Bytes one = Drain(first), two = Drain(second);
    if (!one.empty()) Send(second, one);
    if (!two.empty()) Send(first, two);
    carried += one.size() + two.size();
    quietRounds = one.empty() && two.empty() ? quietRounds + 1 : 0;
  }
  EXPECT_EQ(quietRounds, 10) << "still negotiating after 200 rounds";
  EXPECT_LE(carried, 4 * kOffers.size());
  EXPECT_EQ(ReadUart(kCom1), "");
  EXPECT_EQ(ReadUart(kCom2), "");
}

TEST_F(TelnetLineTest, EachCallerOnAListeningLineIsOfferedAfresh) {
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);  // a free port, for the line to listen on
  uint16_t port = ntohs(address.sin_port);

  platform::host::EmulatedUart* uart = platform::host::AddUart(UartModel::Uart16550A, kCom1, 4);
  std::string error;
  ASSERT_TRUE(platform::host::AttachLine(uart, "telnet-listen:127.0.0.1:" + std::to_string(port), &error))
      << error;
  Set115200(kCom1);
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call);
    int caller = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    Bytes offers;
    for (int wait = 0; wait < 100 && offers.size() < kOffers.size(); ++wait) {
      Bytes more = Drain(caller);
      offers.insert(offers.end(), more.begin(), more.end());
    }
    EXPECT_EQ(offers, kOffers);
    EXPECT_EQ(platform::InPort(kCom1 + 6) & 0x80, 0x80);
    // Agreement to ECHO and a refusal, then a key.
    Send(caller, {IAC, DO, ECHO, IAC, WILL, TTYPE, 'z'});
    EXPECT_EQ(ReadUart(kCom1), "z");
    EXPECT_EQ(Drain(caller), (Bytes{IAC, DONT, TTYPE}));
    close(caller);
    for (int wait = 0; wait < 100 && (platform::InPort(kCom1 + 6) & 0x80); ++wait)
      platform::host::RunMachineFor(1000);
    EXPECT_EQ(platform::InPort(kCom1 + 6) & 0x80, 0x00);
  }
}

}  // namespace
