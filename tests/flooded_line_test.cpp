// DROPSHIM for a caller who floods the line and hangs up during the ANSI
// probe, on a TCP socket the BBS hands over: the close (or half-close) is
// seen at once, however much input is still queued, and the run ends as a
// lost caller (99, no DOOR.SYS), never as a probe the flood answered. The
// program runs as its own process on the real clock; its alarm ends a run
// that has not noticed the hang-up after a minute.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "support/fixtures.h"
#include "support/process_start.h"
#include "support/socket_pair.h"

namespace {

TEST(FloodedLineTest, AFloodThenAHangUpDuringTheProbeIsALostCaller) {
  struct Case {
    const char* what;
    const char* kind;  // the line setting's kind, on the inherited descriptor
    size_t flood;
    bool hangUp;
    bool halfClose;
  };
  const Case cases[] = {
      {"a caller who stays: the flood answers the probe", "fd", 100000, false, false},
      {"100,000 bytes then a close", "fd", 100000, true, false},
      {"200,000 bytes then a half-close", "fd", 200000, true, true},
      {"200,000 bytes then a half-close, telnet", "telnet-fd", 200000, true, true},
      {"1 MB then a close", "fd", 1 << 20, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::TempBbs bbs;
    fixtures::TempBbs door;
    ASSERT_TRUE(fixtures::WriteRemoteNode(bbs, 2, 1, false));
    int lineEnd = -1, callerEnd = -1;
    ASSERT_TRUE(TcpPair(&lineEnd, &callerEnd));
    std::vector<std::string> env = {"PCEXPRESS=" + bbs.dir, "GANTRY_SCREEN=none",
                                    "GANTRY_COM1=" + std::string(c.kind) + ":" + std::to_string(lineEnd)};
    StartedProgram program = StartBuiltProgram("dropshim", {"-N2"}, env, door.dir, {-1, -1, -1, {lineEnd}});
    close(lineEnd);

    // The caller reads what the program sends while the flood goes out.
    std::thread reader([callerEnd] {
      char buffer[4096];
      for (;;) {
        pollfd p{callerEnd, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0 || recv(callerEnd, buffer, sizeof buffer, 0) <= 0) return;
      }
    });
    std::string flood(c.flood, 'x');
    size_t sent = 0;
    while (sent < flood.size()) {
      ssize_t n = send(callerEnd, flood.data() + sent, flood.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    EXPECT_EQ(sent, flood.size());
    if (c.hangUp) shutdown(callerEnd, c.halfClose ? SHUT_WR : SHUT_RDWR);
    EXPECT_EQ(WaitForProgram(program), c.hangUp ? 99 : 0);
    EXPECT_EQ(door.Exists("DOOR.SYS"), !c.hangUp);
    if (!c.hangUp) shutdown(callerEnd, SHUT_RDWR);
    reader.join();
    close(callerEnd);
  }
}

}  // namespace
