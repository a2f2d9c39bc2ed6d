// A caller at the far end of a program's "tcp:127.0.0.1:<port>" line: it
// listens on a loopback port the system picks, takes the one connection the
// program makes on a thread of its own and hands it to the test's script.
// Every wait is bounded, so a program that never comes or never ends the
// call ends the caller, not the test.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

// A loopback TCP port free at the time of asking.
uint16_t FreeLoopbackPort();

// Whether `fd` has something to read (or has been closed) within
// `milliseconds`.
bool Readable(int fd, int milliseconds);

class LoopbackCaller {
 public:
  // Listens at once; close-on-exec, so that a program started meanwhile
  // (runs go in parallel) does not hold the line open after the caller has
  // gone.
  LoopbackCaller();
  ~LoopbackCaller();
  LoopbackCaller(const LoopbackCaller&) = delete;
  LoopbackCaller& operator=(const LoopbackCaller&) = delete;

  // Waits up to 30 s for the program's connection and runs `script` with it
  // on the caller's thread; the script closes the line when it is done.
  void Answer(std::function<void(int line)> script);
  // Waits until the script has ended.
  void Join();

  uint16_t Port() const { return port_; }
  // The line setting that reaches this caller.
  std::string Setting() const { return "tcp:127.0.0.1:" + std::to_string(port_); }

 private:
  int listener_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
};
