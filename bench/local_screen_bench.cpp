// Benchmark: the local screen's share of a door's output. The 200 KB screen
// of the line benchmark (80-byte lines, each a colour sequence, printable
// text and CR LF) shown through the local console (LocalWrite) and through
// SendText in a local session, with no renderer (GANTRY_SCREEN=none), so
// what is measured is the terminal interpreter and the emulated PC's text
// screen; then LocalWrite again with each renderer showing the screen (its
// output thrown away), as a sysop's terminal or a log would. Reports
// nanoseconds per byte, best of several rounds.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "gantry/output.h"
#include "kit/base/session_state.h"
#include "kit/console/local_console.h"
#include "kit/output/output_path.h"
#include "platform/host/host_runtime.h"
#include "platform/host/host_screen.h"
#include "platform/host/screen_renderer.h"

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

enum class Renderer { kNone, kPlain, kTerminal };

// The renderer's output goes to /dev/null; the time includes writing it out.
std::unique_ptr<platform::host::ScreenRenderer> MakeRenderer(Renderer kind) {
  switch (kind) {
    case Renderer::kPlain:
      return platform::host::MakePlainRenderer();
    case Renderer::kTerminal:
      return platform::host::MakeTerminalRenderer(25, 80);
    case Renderer::kNone:
      break;
  }
  return nullptr;
}

double BestNsPerByte(void (*show)(const std::string& line, size_t lines), Renderer kind = Renderer::kNone) {
  std::string line = ScreenLine();
  size_t lines = (kScreenBytes + line.size() - 1) / line.size();
  double best = 1e30;
  std::fflush(stdout);
  int savedOut = dup(1);
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  close(null);
  for (int round = 0; round < kRounds; ++round) {
    platform::host::ScreenReset();
    ConsoleReset();
    Clock::time_point start = Clock::now();
    std::unique_ptr<platform::host::ScreenRenderer> renderer = MakeRenderer(kind);
    platform::host::SetScreenRenderer(renderer.get());
    show(line, lines);
    if (renderer) renderer->End();
    platform::host::SetScreenRenderer(nullptr);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    best = std::min(best, seconds * 1e9 / static_cast<double>(line.size() * lines));
  }
  dup2(savedOut, 1);
  close(savedOut);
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
double plainRendererNs = 0;
double terminalRendererNs = 0;

void Measure() {
  LocalMode = true;
  CarrierCheck = false;
  AnsiOn = true;
  localWriteNs = BestNsPerByte(ThroughLocalWrite);
  sendTextNs = BestNsPerByte(ThroughSendText);
  plainRendererNs = BestNsPerByte(ThroughLocalWrite, Renderer::kPlain);
  terminalRendererNs = BestNsPerByte(ThroughLocalWrite, Renderer::kTerminal);
}

}  // namespace

int main() {
  setenv("GANTRY_SCREEN", "none", 1);
  const char* argv[] = {"C:\\BENCH.EXE"};
  platform::host::RunProgram(Measure, 1, argv);
  std::printf("200 KB of 80-byte coloured lines on the local screen, best of %d\n", kRounds);
  std::printf("  LocalWrite, no renderer   %.2f ns per byte (%.3f ms a screen)\n", localWriteNs,
              localWriteNs * kScreenBytes / 1e6);
  std::printf("  SendText, no renderer     %.2f ns per byte (%.3f ms a screen)\n", sendTextNs,
              sendTextNs * kScreenBytes / 1e6);
  std::printf("  LocalWrite, plain render  %.2f ns per byte (%.3f ms a screen)\n", plainRendererNs,
              plainRendererNs * kScreenBytes / 1e6);
  std::printf("  LocalWrite, tty render    %.2f ns per byte (%.3f ms a screen)\n", terminalRendererNs,
              terminalRendererNs * kScreenBytes / 1e6);
  return 0;
}
