// Benchmark: 64 KiB of text through SendText to a caller on COM1 at 115200
// bit/s, COM1 bound to a loopback TCP connection kept at that rate
// (LinePace::Rate) whose far end (a thread of
// this process) takes the bytes as they come. Reports the rate reached as a
// share of the line rate, and the processor time the program's thread used
// while it waited for the port, as a share of one core.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "kit/base/session_state.h"
#include "kit/base/utilities.h"
#include "kit/comm/driver_table.h"
#include "kit/comm/port_record.h"
#include "kit/comm/port_slots.h"
#include "kit/comm/uart_internal.h"
#include "kit/output/output_path.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_runtime.h"
#include "platform/host/host_serial.h"
#include "platform/tick.h"

namespace {

using Clock = std::chrono::steady_clock;

const size_t kTextBytes = 64 * 1024;
const uint32_t kBaud = 115200;
// A start bit, eight data bits and a stop bit, which matches the 8-bit, no-parity, one-stop line
// that SendTheText sets.
const int kBitsPerCharacter = 10;  // 8N1

// Shared by two threads. The sender polls received while Receive runs, so that count is atomic;
// first and last are plain values that main reads only after joining the thread.
struct Receiver {
  int listener = -1;
  uint16_t port = 0;
  std::atomic<size_t> received{0};
  Clock::time_point first, last;
};
Receiver receiver;

// Takes one connection and counts its bytes until the whole text is in, the peer closes, an error
// occurs or 30 seconds pass with no data. If nobody connects within 30 seconds it returns with
// received still 0.
void Receive() {
  pollfd p{receiver.listener, POLLIN, 0};
  if (poll(&p, 1, 30000) != 1) return;
  int line = accept(receiver.listener, nullptr, nullptr);
  char buffer[4096];
  for (;;) {
    pollfd q{line, POLLIN, 0};
    if (poll(&q, 1, 30000) != 1) break;
    ssize_t n = recv(line, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    // Stamped when the first block has been read, so the span from first to last leaves out the
    // time that block took to arrive.
    if (receiver.received == 0) receiver.first = Clock::now();
    receiver.received += static_cast<size_t>(n);
    receiver.last = Clock::now();
    if (receiver.received >= kTextBytes) break;
  }
  close(line);
}

// User plus system time of the calling thread alone, so the receiving thread's work is not charged
// to the sender. Two readings are subtracted to get the cost of a stretch of code.
double ThreadCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// SendTheText takes no arguments and returns nothing, so it leaves its results here for main.
double cpuSeconds = 0;
double sendSeconds = 0;
uint16_t openResult = 0;

void SendTheText() {
  InstallUartDriver();
  uart::PrepareInterruptEntries();
  EmptyPortSlots();
  OpenPort(KitPort, 0, 5000, 5000);
  // Kept for main, which checks it before dividing by sendSeconds; a failed open returns with
  // sendSeconds still 0.
  openResult = GetCommResult();
  if (KitPort == nullptr) return;
  ActiveDriver.SetLine(KitPort, kBaud, 0, 8, 1);
  SetModemControl(KitPort, true, true);
  LocalMode = false;
  AnsiOn = true;
  CarrierCheck = true;
  QuietMode = false;
  // Printable text in lines of 64, no codes to expand.
  Text chunk;
  for (int i = 0; i < 254; ++i) chunk.Append(static_cast<char>(i % 64 == 63 ? '\n' : 'A' + i % 26));
  double cpuStart = ThreadCpuSeconds();
  Clock::time_point start = Clock::now();
  size_t sent = 0;
  while (sent < kTextBytes) {
    // The last part is shorter: 258 parts of 254 characters make 65532, leaving 4 for the 259th.
    // No part exceeds 254, so the narrowing to uint8_t loses nothing.
    size_t n = kTextBytes - sent < chunk.length ? kTextBytes - sent : chunk.length;
    Text part = chunk;
    part.Truncate(static_cast<uint8_t>(n));
    SendText(part);
    sent += n;
  }
  // Until the last byte has left.
  while (KitPort->OutCount > 0 || receiver.received < kTextBytes) {
    // An empty output ring is not enough to stop on, since bytes can still be in the UART or the
    // connection; the receiver's count covers those. The 30-second limit runs from the start of
    // the send and ends the wait if bytes go missing.
    platform::IdleUntilNextEvent();
    if (Clock::now() - start > std::chrono::seconds(30)) break;
  }
  sendSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  cpuSeconds = ThreadCpuSeconds() - cpuStart;
  ActiveDriver.ClosePort(KitPort);
}

}  // namespace

int main() {
  setenv("GANTRY_SCREEN", "none", 1);
  receiver.listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(receiver.listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(receiver.listener, 1);
  socklen_t length = sizeof address;
  getsockname(receiver.listener, reinterpret_cast<sockaddr*>(&address), &length);
  receiver.port = ntohs(address.sin_port);
  std::thread far(Receive);

  platform::host::ResetMachine();
  platform::host::EmulatedUart* uart =
      platform::host::AddUart(platform::host::UartModel::Uart16550A, 0x3F8, 4);
  std::string error;
  if (uart == nullptr ||
      !platform::host::AttachLine(uart, "tcp:127.0.0.1:" + std::to_string(receiver.port), &error)) {
    std::fprintf(stderr, "no line: %s\n", error.c_str());
    return 1;
  }
  // The line rate is what this measures: the TCP line kept at it.
  platform::host::SetUartPace(uart, platform::host::LinePace::Rate);
  const char* argv[] = {"C:\\BENCH.EXE"};
  platform::host::RunProgram(SendTheText, 1, argv);
  far.join();
  if (openResult != 0) {
    std::fprintf(stderr, "open failed: %u\n", openResult);
    return 1;
  }
  double lineSeconds = static_cast<double>(kTextBytes) * kBitsPerCharacter / kBaud;
  double peerSeconds = std::chrono::duration<double>(receiver.last - receiver.first).count();
  std::printf("64 KiB through SendText at %u bit/s to a TCP peer\n", kBaud);
  std::printf("  bytes received            %zu of %zu\n", receiver.received.load(), kTextBytes);
  std::printf("  line time                 %.3f s\n", lineSeconds);
  std::printf("  first to last byte        %.3f s (whole send %.3f s)\n", peerSeconds, sendSeconds);
  std::printf("  share of the line rate    %.1f %%\n", 100.0 * lineSeconds / sendSeconds);
  std::printf("  processor while waiting   %.2f %% of a core (%.3f s)\n", 100.0 * cpuSeconds / sendSeconds,
              cpuSeconds);
  std::printf("  time-slice releases       %u\n", platform::host::TimeSliceReleases().int15);
  return 0;
}
