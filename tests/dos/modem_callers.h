// Callers of DOSBox's emulated Hayes modem (serial1=modem), one call after
// the other on a thread of their own, each a new TCP connection to the
// modem's port. Every wait is bounded: DOSBox that never answers ends the
// calls, not the test, and once DOSBox has ended no call waits any more.
// ModemSuite below is the set-up and tear-down of a suite around them.
#pragma once
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dos/dosbox_session.h"
#include "support/fixtures.h"
#include "support/loopback_caller.h"

class ModemCallers {
 public:
  // Call n on its connected line: returns what the line brought, and closes
  // it. Its waits end once DosBoxEnded().
  using Script = std::function<std::string(const ModemCallers& callers, size_t n, int line)>;

  ModemCallers(uint16_t port, size_t calls, Script script) : port_(port), script_(std::move(script)) {
    thread_ = std::thread([this, calls] {
      for (size_t n = 0; n < calls; ++n) {
        int line = Dial();
        connected_.push_back(line >= 0);
        received_.push_back(line >= 0 ? script_(*this, n, line) : std::string());
      }
    });
  }
  ~ModemCallers() { Join(); }
  ModemCallers(const ModemCallers&) = delete;
  ModemCallers& operator=(const ModemCallers&) = delete;

  // After DOSBox has ended.
  void Join() {
    dosBoxEnded_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool DosBoxEnded() const { return dosBoxEnded_; }
  // What call n received from the board's side; after Join.
  const std::string& Received(size_t n) const { return received_.at(n); }
  bool Connected(size_t n) const { return connected_.size() > n && connected_[n]; }

 private:
  // DOSBox takes a connection only once its modem listens and the last call
  // has ended; until then a connection attempt fails.
  int Dial() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline && !dosBoxEnded_) {
      int s = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(port_);
      if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return s;
      close(s);
      // DOSBox itself is starting up: the one wait here that is not on the line.
      pollfd none{-1, 0, 0};
      poll(&none, 1, 100);
    }
    return -1;
  }

  uint16_t port_;
  Script script_;
  std::vector<std::string> received_;
  std::vector<bool> connected_;
  std::atomic<bool> dosBoxEnded_{false};
  std::thread thread_;
};

// A suite of one DOSBox run with callers on its modem. The suite's
// SetUpTestSuite calls StartSession, fills the board, adds its cases and
// ends with RunWithCallers; each test then reads what the run left.
// The UART's registers LINE.COM R wrote ("NAME xx" lines of LINE.TXT) by
// their names.
inline std::map<std::string, int> LineRegisters(const std::vector<uint8_t>& bytes) {
  std::map<std::string, int> registers;
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  for (std::string name, value; in >> name >> value;) registers[name] = std::stoi(value, nullptr, 16);
  return registers;
}

// Reads the call's line until `text` has come (a minute at the most); false
// when the call ended first.
inline bool WaitFor(const ModemCallers& callers, int line, std::string& received, const std::string& text) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  char buffer[256];
  pollfd p{line, POLLIN, 0};
  while (received.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (poll(&p, 1, 1000) != 1) {
      if (callers.DosBoxEnded()) return false;
      continue;
    }
    ssize_t n = recv(line, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    received.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

template <class Suite>
class ModemSuite : public ::testing::Test {
 protected:
  // A fresh board's folder as DOSBox's drive C:, COM1's modem listening on
  // a free loopback port, PCEXPRESS set as a board sets it.
  static void StartSession() {
    board = std::make_unique<fixtures::TempBbs>();
    port = FreeLoopbackPort();
    session = std::make_unique<DosBoxSession>(board->dir);
    session->SetSerial1("modem listenport:" + std::to_string(port));
    session->AddSetup("SET PCEXPRESS=C:\\");
  }
  // Runs DOSBox while `calls` callers call its modem in turn.
  static void RunWithCallers(size_t calls, ModemCallers::Script script) {
    callers = std::make_unique<ModemCallers>(port, calls, std::move(script));
    ran = session->Run(&error);
    callers->Join();
  }
  static void TearDownTestSuite() {
    callers.reset();
    session.reset();
    board.reset();
  }
  void SetUp() override { ASSERT_TRUE(ran) << error; }

  static inline std::unique_ptr<fixtures::TempBbs> board;
  static inline uint16_t port = 0;
  static inline std::unique_ptr<DosBoxSession> session;
  static inline std::unique_ptr<ModemCallers> callers;
  static inline bool ran = false;
  static inline std::string error;
};
