// Benchmark: the local screen's share of a door's output. The 200 KB screen
// of the line benchmark (80-byte lines, each a colour sequence, printable
// text and CR LF) shown through the local console (LocalWrite) and through
// SendText in a local session, with no renderer (GANTRY_SCREEN=none), so
// what is measured is the terminal interpreter and the emulated PC's text
// screen. Reports nanoseconds per byte, best of several rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gantry/output.h"
#include "kit/base/session_state.h"
#include "kit/console/local_console.h"
#include "kit/output/output_path.h"
#include "platform/host/host_runtime.h"
#include "platform/host/host_screen.h"

namespace {

using Clock = std::chrono::steady_clock;

const size_t kScreenBytes = 200 * 1024;
const int kRounds = 25;

// The line of bench/echo_door.cpp: ESC[1;36m, letters to column 78, CR LF.
std::string ScreenLine() {
  std::string line = "\x1b[1;36m";
  while (line.size() < 78) line += static_cast<char>('A' + line.size() % 26);
  return line + "\r\n";
}

double BestNsPerByte(void (*show)(const std::string& line, size_t lines)) {
  std::string line = ScreenLine();
  size_t lines = (kScreenBytes + line.size() - 1) / line.size();
  double best = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    platform::host::ScreenReset();
    ConsoleReset();
    Clock::time_point start = Clock::now();
    show(line, lines);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    best = std::min(best, seconds * 1e9 / static_cast<double>(line.size() * lines));
  }
  return best;
}

void ThroughLocalWrite(const std::string& line, size_t lines) {
  TextView view{line.data(), static_cast<uint8_t>(line.size())};
  for (size_t i = 0; i < lines; ++i) LocalWrite(view);
}

void ThroughSendText(const std::string& line, size_t lines) {
  TextView view{line.data(), static_cast<uint8_t>(line.size())};
  for (size_t i = 0; i < lines; ++i) SendText(view);
}

double localWriteNs = 0;
double sendTextNs = 0;

void Measure() {
  LocalMode = true;
  CarrierCheck = false;
  AnsiOn = true;
  localWriteNs = BestNsPerByte(ThroughLocalWrite);
  sendTextNs = BestNsPerByte(ThroughSendText);
}

}  // namespace

int main() {
  setenv("GANTRY_SCREEN", "none", 1);
  const char* argv[] = {"C:\\BENCH.EXE"};
  platform::host::RunProgram(Measure, 1, argv);
  std::printf("200 KB of 80-byte coloured lines on the local screen (no renderer), best of %d\n", kRounds);
  std::printf("  LocalWrite                %.2f ns per byte (%.3f ms a screen)\n", localWriteNs,
              localWriteNs * kScreenBytes / 1e6);
  std::printf("  SendText, local session   %.2f ns per byte (%.3f ms a screen)\n", sendTextNs,
              sendTextNs * kScreenBytes / 1e6);
  return 0;
}
