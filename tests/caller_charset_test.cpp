// The caller's character set on a line: code page 437 to and from UTF-8 at
// the port's line (the bytes the port sends and receives, through the UART
// and the FOSSIL), the GANTRY_COM<n>_CHARSET setting, and a door's start-up
// finding out what the caller's terminal takes. The UTF-8 forms below are
// those of the Unicode characters code page 437 shows (U+2588 FULL BLOCK
// for DBh, U+2591 LIGHT SHADE for B0h, U+00E9 for 82h, U+2665 for 03h).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gantry/door.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_serial.h"
#include "platform/machine.h"
#include "support/door_caller.h"
#include "support/line_timing.h"
#include "support/machine_fixture.h"

namespace {

using platform::host::LineCharset;

// Base port of COM1. The offsets given to In and Out are added to it, and the detect tests below
// use the same address to find the caller's UART.
constexpr uint16_t kCom1 = 0x3F8;

uint8_t In(uint8_t offset) { return platform::InPort(kCom1 + offset); }
void Out(uint8_t offset, uint8_t value) { platform::OutPort(kCom1 + offset, value); }

// Works at register level with no door involved: the test plays the program on the UART side, and
// the peer or socket plays the caller. Port builds a fresh machine for every case, so nothing
// half-decoded carries over from one case to the next.
class CharsetLineTest : public FixedClockMachineTest {
 protected:
  void TearDown() override {
    FixedClockMachineTest::TearDown();
    // The environment belongs to the whole process, so a setting left here would still be there
    // for whatever test attaches the configured ports next.
    for (const char* name : {"GANTRY_COM1", "GANTRY_COM1_CHARSET", "GANTRY_FOSSIL_COM1"}) unsetenv(name);
  }
  // COM1 at 115200 bit/s, FIFOs on, a test peer behind it, in `charset`.
  platform::host::TestPeer* Port(LineCharset charset) {
    platform::host::ResetMachine();
    platform::host::TestPeer* peer =
        platform::host::AddUartWithTestPeer(platform::host::UartModel::Uart16550A, kCom1, 4);
    platform::host::PeerSetLine(peer, platform::host::ModemLine::Dcd, true);
    platform::host::SetUartCharset(platform::host::UartAt(kCom1), charset);
    // 83h selects 8N1 and opens the divisor latch, so the next two writes set the divisor to 1
    // (115200 / 1) instead of sending a byte. 03h then closes the latch; without that, Send would
    // go on changing the divisor. 07h turns the FIFOs on and empties both.
    Out(3, 0x83);
    Out(0, 1);
    Out(1, 0);
    Out(3, 0x03);
    Out(2, 0x07);
    return peer;
  }
  // Waits for the transmitter to be empty (status bit 20h) before each byte, running the machine's
  // clock forward because time moves only that way here. The twenty further character times let
  // the last byte get out before the peer's text is taken.
  static std::string Send(platform::host::TestPeer* peer, const std::string& bytes) {
    for (char c : bytes) {
      while (!(In(5) & 0x20)) platform::host::RunMachineFor(kChar115200);
      Out(0, static_cast<uint8_t>(c));
    }
    platform::host::RunMachineFor(20 * kChar115200);
    return platform::host::PeerTakeSentText(peer);
  }
  // Runs a fixed 200 character times instead of waiting for a byte count, since translation
  // changes the count: the three bytes E2 96 88 arrive as one DBh. Inside each step the data-ready
  // bit (01h) is polled until the receiver is empty.
  static std::string Receive(platform::host::TestPeer* peer, const std::string& bytes) {
    platform::host::PeerInject(peer, bytes);
    std::string got;
    for (int step = 0; step < 200; ++step) {
      platform::host::RunMachineFor(kChar115200);
      while (In(5) & 0x01) got.push_back(static_cast<char>(In(0)));
    }
    return got;
  }
};

// One case in the direction of travel: `from` goes in at one end of the line and `to` must come
// out at the other.
struct Translation {
  const char* what;
  std::string from;
  std::string to;
};

// 03h is drawn as a heart and so is translated, while CR, LF, backspace, bell, form feed and tab
// act as controls and must stay single bytes. The last case shows that translation resumes right
// after a sequence's final letter.
TEST_F(CharsetLineTest, OutputInUtf8) {
  const Translation cases[] = {
      {"bars", "\xDB\xB0", "\xE2\x96\x88\xE2\x96\x91"},
      {"a letter", "caf\x82", "caf\xC3\xA9"},
      {"a symbol of the control range", "\x03", "\xE2\x99\xA5"},
      {"control bytes pass", "\r\n\b\a\f\t", "\r\n\b\a\f\t"},
      {"ANSI sequences pass", "\x1b[1;31mA\x1b[2J", "\x1b[1;31mA\x1b[2J"},
      {"a code after a sequence", "\x1b[0m\xDB", "\x1b[0m\xE2\x96\x88"},
  };
  for (const Translation& c : cases) {
    SCOPED_TRACE(c.what);
    platform::host::TestPeer* peer = Port(LineCharset::Utf8);
    EXPECT_EQ(Send(peer, c.from), c.to);
  }
}

// Each broken or unmappable sequence becomes a single question mark however many bytes it had, and
// the byte that interrupts a cut sequence is kept: C3 followed by "a" gives "?a". The bars between
// the forms make a wrong number of marks show up. Some literals are split because a hex escape
// would otherwise swallow a following a, b or c as another digit.
TEST_F(CharsetLineTest, InputFromUtf8) {
  const Translation cases[] = {
      {"a letter", "\xC3\xA9", "\x82"},
      {"a block", "\xE2\x96\x88", "\xDB"},
      {"text as it is", "ab 1\r", "ab 1\r"},
      {"two in a row", "\xC3\xA9\xC3\xA9", "\x82\x82"},
      {"no such character in the code page", "\xE2\x82\xAC|\xF0\x9F\x98\x80", "?|?"},
      {"overlong forms", "\xC0\xAF|\xE0\x80\xAF|\xC1\xBF", "?|?|?"},
      {"a cut sequence, then a letter",
       "\xC3"
       "a\xE2\x96"
       "b",
       "?a?b"},
      {"stray continuation bytes are one",
       "\xA9\xA9\xA9"
       "c",
       "?c"},
      {"a surrogate and bytes that begin nothing", "\xED\xA0\x80|\xFF|\xF5\x80", "?|?|?"},
      {"a cut sequence before a control byte", "\xE2\r", "?\r"},
  };
  for (const Translation& c : cases) {
    SCOPED_TRACE(c.what);
    platform::host::TestPeer* peer = Port(LineCharset::Utf8);
    EXPECT_EQ(Receive(peer, c.from), c.to);
  }
}

TEST_F(CharsetLineTest, CodePage437AndDetectPassBytesAsTheyAre) {
  // Holds code page bytes, a valid UTF-8 pair (C3 A9) and a stray continuation byte, so a
  // translation in either direction would alter it. No door runs here to probe the terminal, so
  // the detect line is still undecided.
  const std::string bytes = "\xDB\xB0\x82\x03\xC3\xA9\xA9";
  for (LineCharset charset : {LineCharset::Cp437, LineCharset::Detect}) {
    SCOPED_TRACE(charset == LineCharset::Cp437 ? "cp437" : "detect");
    platform::host::TestPeer* peer = Port(charset);
    EXPECT_EQ(Send(peer, bytes), bytes);
    EXPECT_EQ(Receive(peer, bytes), bytes);
  }
}

// GANTRY_COM1_CHARSET at the program's start, on a socket line through the
// UART and through FOSSIL port 0.
TEST_F(CharsetLineTest, TheCharsetSettingOfAPort) {
  struct Row {
    const char* charset;  // null: unset
    std::string sent;     // for a DBh
  };
  // The name is matched in either case, and an unknown one such as latin1 acts like no setting at
  // all: the byte goes out as it is.
  const Row rows[] = {{nullptr, "\xDB"},         {"cp437", "\xDB"},  {"utf-8", "\xE2\x96\x88"},
                      {"UTF-8", "\xE2\x96\x88"}, {"detect", "\xDB"}, {"latin1", "\xDB"}};
  for (bool fossil : {false, true})
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message()
                   << (fossil ? "FOSSIL " : "UART ") << (row.charset ? row.charset : "unset"));
      platform::host::ResetMachine();
      int pair[2];
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
      std::string setting = "fd:" + std::to_string(pair[0]);
      setenv(fossil ? "GANTRY_FOSSIL_COM1" : "GANTRY_COM1", setting.c_str(), 1);
      // Exactly one of the two variables may name the line. Without this, the FOSSIL rounds would
      // still find the UART setting of the round before.
      unsetenv(fossil ? "GANTRY_COM1" : "GANTRY_FOSSIL_COM1");
      if (row.charset)
        setenv("GANTRY_COM1_CHARSET", row.charset, 1);
      else
        unsetenv("GANTRY_COM1_CHARSET");
      // The settings are read here, so the environment has to be complete by now.
      platform::host::AttachConfiguredSerialDevices();
      if (fossil) {
        // FOSSIL function 04h opens the port and 01h sends AL; DX, zero in a cleared register set,
        // selects port 0. The registers are cleared again between the calls because the first one
        // returns values in them.
        platform::Registers r{};
        r.ax = 0x0400;
        platform::CallInterrupt(0x14, r);
        r = platform::Registers{};
        r.ax = 0x01DB;  // transmit DBh
        platform::CallInterrupt(0x14, r);
      } else {
        Out(0, 0xDB);
      }
      platform::host::RunMachineFor(1000);
      char buffer[16];
      // Does not block: if nothing arrived, recv returns -1, the string is empty and the
      // comparison fails instead of the test hanging.
      ssize_t n = recv(pair[1], buffer, sizeof buffer, MSG_DONTWAIT);
      EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), row.sent);
      platform::host::ResetMachine();
      close(pair[1]);
    }
}

// A door's start-up on a line set to detect: one character in UTF-8 between
// two cursor requests, the terminal's answers read away, the character
// erased; the line then speaks what the terminal takes.
std::function<void()> door;

class CharsetDetectTest : public ::testing::Test {
 protected:
  // The lambdas capture locals of the test by reference, so one kept past the test would point at
  // dead variables.
  void TearDown() override { door = nullptr; }
};

TEST_F(CharsetDetectTest, TheDoorFindsOutWhatTheTerminalTakes) {
  struct Case {
    const char* what;
    std::string answers;  // the terminal's cursor reports
    std::string block;    // how the door's DBh reaches the caller
  };
  // The probe character is two bytes in UTF-8. A terminal that decodes them moves one column (11 -
  // 10), one that shows each byte moves two (12 - 10). Without both reports there is no difference
  // to take, and the line stays with code page 437.
  const Case cases[] = {
      {"one column moved: UTF-8", "\x1b[5;10R\x1b[5;11R", "\xE2\x96\x88"},
      {"two columns moved: code page 437", "\x1b[5;10R\x1b[5;12R", "\xDB"},
      {"one answer only", "\x1b[5;10R", "\xDB"},
      {"no answer", "", "\xDB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorCaller caller;
    platform::host::SetUartCharset(platform::host::UartAt(kCom1), LineCharset::Detect);
    // The key follows 1.5 s after the answers, so it is distinct from them and must be the first
    // thing GetKey returns.
    caller.Pause(0.1).Type(c.answers).Pause(1.5).Type("k");
    int key = kNoKey;
    door = [&] {
      key = GetKey();
      SendLiteral("\xDB");
    };
    EXPECT_EQ(caller.Run(), 0);
    EXPECT_EQ(key, 'k') << "no byte of the answers is typed";
    const std::string& received = caller.Received();
    std::string probe = "\x1b[6n\xC3\xA9\x1b[6n";
    EXPECT_EQ(received.substr(0, probe.size()), probe);
    // The door goes back to the first reported column, overwrites two columns, which covers either
    // width, and returns there. With no report it has no position to go back to, so nothing is
    // checked.
    if (!c.answers.empty()) EXPECT_NE(received.find("\x1b[5;10H  \x1b[5;10H"), std::string::npos) << "erased";
    EXPECT_NE(received.find(c.block), std::string::npos);
    if (c.block == "\xDB") EXPECT_EQ(received.find("\xE2\x96\x88"), std::string::npos);
  }
}

// Each case lacks one of the two conditions for the probe: the first has the detect line but ANSI
// off, the second has no detect line. The sign of a probe is the cursor request, which must not
// appear at all.
TEST_F(CharsetDetectTest, NothingIsSentWithoutAnsiOrOnAnotherLine) {
  struct Case {
    const char* what;
    bool detect;
    std::vector<std::string> args;
  };
  const Case cases[] = {{"detect, ANSI off", true, {"-N1", "-A"}}, {"code page 437 line", false, {"-N1"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorCaller caller;
    if (c.detect) platform::host::SetUartCharset(platform::host::UartAt(kCom1), LineCharset::Detect);
    caller.Pause(0.1).Type("k");
    door = [] { GetKey(); };
    EXPECT_EQ(caller.Run(c.args), 0);
    EXPECT_EQ(caller.Received().find("\x1b[6n"), std::string::npos);
  }
}

}  // namespace

// Runs whatever the current test stored in `door`. The check matters because calling an empty
// std::function throws. It stands outside the unnamed namespace so that it can be linked to from
// other sources.
void DoorMain() {
  if (door) door();
}
