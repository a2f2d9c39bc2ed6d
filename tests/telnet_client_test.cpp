// DROPSHIM with COM1 on a telnet-listen line and a real caller: Debian's
// telnet client in its default settings, run in a tmux pane. tmux answers a
// cursor request itself, as a caller's terminal does, so the probe gets its
// answer only if the client has gone into character mode (otherwise the
// report waits for Enter); a client whose output goes to a file has a
// terminal that never sees the request, and any of the client's own
// negotiation taken as data would then make the probe answer wrongly.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/fixtures.h"
#include "support/loopback_caller.h"
#include "support/process_start.h"
#include "tools/records/records.h"

namespace {

const std::string kProbe = std::string(" \xFE") + "\x1b[6n";

bool Installed(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// Whether a socket listens on the loopback port, as the kernel lists it.
bool Listening(uint16_t port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  char wanted[16];
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (local.size() > 5 && local.compare(local.size() - 5, 5, wanted) == 0 && state == "0A") return true;
  }
  return false;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TelnetClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Installed("telnet") || !Installed("tmux"))
      GTEST_SKIP() << "Debian's telnet and tmux are not installed (scripts/install-deps.sh installs them)";
    ASSERT_TRUE(fixtures::WriteRemoteNode(bbs, 2, 1, false));
  }
  void TearDown() override { Tmux("kill-server >/dev/null 2>&1"); }

  int Tmux(const std::string& command) {
    return std::system(
        ("env -u TMUX tmux -S " + door.Path("tmux.socket") + " -f /dev/null " + command).c_str());
  }

  // Runs DROPSHIM for node 2 with COM1 listening on a loopback port and
  // `client` (with PORT for the port) in a tmux pane as its caller; the
  // DOOR.SYS graphics line.
  std::string CallWith(const std::string& client) {
    uint16_t port = FreeLoopbackPort();
    std::vector<std::string> env = {"PCEXPRESS=" + bbs.dir, "GANTRY_SCREEN=none",
                                    "GANTRY_COM1=telnet-listen:127.0.0.1:" + std::to_string(port)};
    StartedProgram program = StartBuiltProgram("dropshim", {"-N2"}, env, door.dir, ProgramStreams{});
    for (int wait = 0; wait < 3000 && !Listening(port); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string command = client;
    command.replace(command.find("PORT"), 4, std::to_string(port));
    EXPECT_EQ(Tmux("new-session -d -x 80 -y 25 \"" + command + "\""), 0);
    EXPECT_EQ(WaitForProgram(program), 0);
    std::vector<std::string> lines = fixtures::DropfileLines(door.ReadFile("DOOR.SYS"));
    return lines.size() == 52 ? lines[19] : "(no DOOR.SYS of 52 lines)";
  }

  fixtures::TempBbs bbs;
  fixtures::TempBbs door;
};

TEST_F(TelnetClientTest, ATerminalThatAnswersTheCursorRequestGetsGraphics) {
  EXPECT_EQ(CallWith("exec telnet 127.0.0.1 PORT"), "GR");
}

TEST_F(TelnetClientTest, ATerminalThatNeverAnswersGetsNoGraphicsAndOnlyTheProgramsBytes) {
  std::string received = door.Path("received.bin");
  EXPECT_EQ(CallWith("exec telnet 127.0.0.1 PORT >" + received), "NG");
  // The client's own lines, then exactly what the program sent.
  std::string text = FileText(received);
  size_t connected = text.find("Escape character is");
  ASSERT_NE(connected, std::string::npos) << text;
  EXPECT_EQ(text.substr(text.find('\n', connected) + 1), kProbe + kProbe);
}

// The template door from a DOOR32.SYS naming COM1 (on telnet-listen): the
// client in character mode sends a key without Enter, and a 0xFF in the
// caller's name (sent as IAC IAC) reaches the client's output as one byte.
TEST_F(TelnetClientTest, TheDoorTakesAKeyWithoutEnterAndA0xFFArrivesAsOneByte) {
  const std::string name = "Bj\xFFrn";
  std::string dropfile =
      "1\r\n0\r\n38400\r\nExample BBS 1.0\r\n3\r\n" + name + "\r\nBj\r\n20\r\n30\r\n1\r\n1\r\n";
  ASSERT_TRUE(door.WriteFile("door32.sys", std::vector<uint8_t>(dropfile.begin(), dropfile.end())));
  uint16_t port = FreeLoopbackPort();
  std::vector<std::string> env = {"GANTRY_SCREEN=none",
                                  "GANTRY_COM1=telnet-listen:127.0.0.1:" + std::to_string(port)};
  StartedProgram program =
      StartBuiltProgram("mydoor", {"-F" + door.Path("door32.sys")}, env, door.dir, ProgramStreams{});
  for (int wait = 0; wait < 3000 && !Listening(port); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::string received = door.Path("received.bin");
  // The pane's own name, though the server is this test's alone (its socket in the door's folder).
  const std::string pane = "caller" + std::to_string(getpid());
  ASSERT_EQ(Tmux("new-session -d -s " + pane + " -x 80 -y 25 \"exec telnet 127.0.0.1 " +
                 std::to_string(port) + " >" + received + "\""),
            0);
  for (int wait = 0; wait < 3000 && FileText(received).find("Press a key") == std::string::npos; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Tmux("send-keys -t " + pane + " x"), 0);  // no Enter
  EXPECT_EQ(WaitForProgram(program), 0);
  // The client writes what reached it on its own time, after the door's end.
  for (int wait = 0; wait < 3000 && FileText(received).find("thank you.") == std::string::npos; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::string text = FileText(received);
  EXPECT_NE(text.find(name), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\xFF'), 1) << text;
  EXPECT_NE(text.find("thank you."), std::string::npos) << text;
}

}  // namespace
