// MYDOOR.COM in DOSBox as a Linux BBS runs a DOS door: the BBS listens on a
// port for the call, DOSBox's COM1 is a null-modem client of that port
// (serial1=nullmodem server:127.0.0.1 port:N transparent:1), which has no
// carrier line, so the door runs with -C. The test is the BBS's side of the
// port, with the caller behind it: the door greets the DOOR.SYS caller,
// takes a key, and its last lines reach the caller before it ends.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dos/dosbox_session.h"
#include "support/fixtures.h"
#include "support/screen_dump.h"

namespace {

std::vector<uint8_t> Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return std::vector<uint8_t>(text.begin(), text.end());
}

// The port the BBS opens for the call, on the loopback, and its number.
int ListenOnTheLoopback(uint16_t* port) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    return -1;
  *port = ntohs(address.sin_port);
  return listener;
}

// The BBS's side: takes DOSBox's connection, answers the key prompt with
// "x", and reads until the door's goodbye, the connection's end or DOSBox's.
class BbsSide {
 public:
  explicit BbsSide(int listener) : listener_(listener) {
    thread_ = std::thread([this] { Serve(); });
  }
  ~BbsSide() { Join(); }
  void Join() {
    dosBoxEnded_ = true;
    if (thread_.joinable()) thread_.join();
  }
  const std::string& Received() const { return received_; }

 private:
  void Serve() {
    int line = -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (line < 0 && !dosBoxEnded_ && std::chrono::steady_clock::now() < deadline) {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 100) == 1) line = accept(listener_, nullptr, nullptr);
    }
    if (line < 0) return;
    bool answered = false;
    char buffer[256];
    while (received_.find("Goodbye.") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{line, POLLIN, 0};
      if (poll(&p, 1, 100) != 1) {
        if (dosBoxEnded_) break;
        continue;
      }
      ssize_t n = recv(line, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      received_.append(buffer, static_cast<size_t>(n));
      if (!answered && received_.find("Press a key") != std::string::npos) {
        answered = send(line, "x", 1, MSG_NOSIGNAL) == 1;
      }
    }
    close(line);
  }

  int listener_;
  std::atomic<bool> dosBoxEnded_{false};
  std::string received_;
  std::thread thread_;
};

class DosNullModem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    drive = std::make_unique<fixtures::TempBbs>();
    std::filesystem::copy_file(BuiltDosProgram("MYDOOR.COM"), drive->Path("MYDOOR.COM"));
    std::vector<std::string> doorSys(52, "0");  // as the BBS writes it for its caller on COM1
    doorSys[0] = "COM1:";
    doorSys[1] = "38400";
    doorSys[3] = "1";
    doorSys[9] = "Alan Turing";
    doorSys[14] = "30";
    doorSys[18] = "30";
    doorSys[19] = "GR";
    EXPECT_TRUE(drive->WriteFile("DOOR.SYS", Lines(doorSys)));
    uint16_t port = 0;
    int listener = ListenOnTheLoopback(&port);
    ASSERT_GE(listener, 0);
    session = std::make_unique<DosBoxSession>(drive->dir);
    session->SetSerial1("nullmodem server:127.0.0.1 port:" + std::to_string(port) + " transparent:1");
    session->AddCase({"NULLMDM", "NULLMDM", "C:\\MYDOOR.COM -C -FC:\\DOOR.SYS", true});
    {
      BbsSide bbs(listener);
      ran = session->Run(&error);
      bbs.Join();
      received = bbs.Received();
    }
    close(listener);
  }
  static void TearDownTestSuite() {
    session.reset();
    drive.reset();
  }
  void SetUp() override { ASSERT_TRUE(ran) << error; }

  static inline std::unique_ptr<fixtures::TempBbs> drive;
  static inline std::unique_ptr<DosBoxSession> session;
  static inline bool ran = false;
  static inline std::string error;
  static inline std::string received;
};

// Its last lines are the ones a close that waits for carrier throws away.
TEST_F(DosNullModem, TheCallerGetsTheDoorToItsLastLine) {
  EXPECT_NE(received.find("Alan Turing"), std::string::npos) << received;
  EXPECT_NE(received.find("thank you."), std::string::npos) << received;
  EXPECT_NE(received.find("Goodbye."), std::string::npos) << received;
  EXPECT_EQ(session->ExitCode("NULLMDM"), 0);
  EXPECT_FALSE(ScreenShows(
      [] {
        ScreenDump dump;
        EXPECT_TRUE(ReadScreenDump(session->ScreenDumpPath("NULLMDM"), dump));
        return dump;
      }(),
      "No carrier..."));
}

}  // namespace
