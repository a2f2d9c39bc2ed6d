// A process session on Windows: which renderer shows the screen, the
// console keyboard, and what is left behind at the end (a tidy console, an
// optional screen dump). The terminal renderer needs the console's VT
// sequences (Windows 10 and later) and UTF-8 output; a console that has
// neither gets the plain renderer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/host/host_clock.h"
#include "platform/host/host_screen.h"
#include "platform/host/screen_renderer.h"
#include "platform/host/terminal_mode.h"
#include "platform/host/windows/windows_api.h"

namespace platform {
namespace host {
namespace {

enum class RendererKind { Terminal, Plain, None };

std::unique_ptr<ScreenRenderer> sessionRenderer;

struct ConsoleState {
  bool changed = false;
  DWORD savedMode = 0;
  UINT savedCodePage = 0;
};
ConsoleState console;

// Any other GANTRY_SCREEN value names a file the screen goes to.
void PlaceScreen(const char* path) {
  HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "GANTRY_SCREEN \"%s\": Windows error %lu; no screen\n", path, GetLastError());
    file = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                       nullptr);
  }
  if (file != INVALID_HANDLE_VALUE) SetStdHandle(STD_OUTPUT_HANDLE, file);
}

// Switches the console to VT sequences and UTF-8; false when it has no VT.
bool PrepareConsoleForTerminal() {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(output, &mode)) return false;
  if (!SetConsoleMode(output, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
    return false;
  console.changed = true;
  console.savedMode = mode;
  console.savedCodePage = GetConsoleOutputCP();
  SetConsoleOutputCP(CP_UTF8);
  return true;
}

bool OutputIsConsole() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

RendererKind ChosenRenderer() {
  const char* choice = std::getenv("GANTRY_SCREEN");
  if (choice != nullptr && *choice != 0) {
    if (std::strcmp(choice, "tty") == 0) return RendererKind::Terminal;
    if (std::strcmp(choice, "plain") == 0) return RendererKind::Plain;
    if (std::strcmp(choice, "none") == 0) return RendererKind::None;
    PlaceScreen(choice);
  }
  return OutputIsConsole() ? RendererKind::Terminal : RendererKind::Plain;
}

std::unique_ptr<ScreenRenderer> MakeTerminalRendererForConsole() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  int rows = 0, columns = 0;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
    rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    columns = info.srWindow.Right - info.srWindow.Left + 1;
  }
  SetDisplayModesChanged(true);
  return MakeTerminalRenderer(rows, columns);
}

}  // namespace

void ScreenSessionBegin() {
  ConfigureClockFromEnvironment(true);
  RendererKind kind = ChosenRenderer();
  // A console that cannot take VT sequences shows the plain text; a file or
  // a pipe takes them as asked.
  if (kind == RendererKind::Terminal && OutputIsConsole() && !PrepareConsoleForTerminal())
    kind = RendererKind::Plain;
  switch (kind) {
    case RendererKind::Terminal:
      sessionRenderer = MakeTerminalRendererForConsole();
      break;
    case RendererKind::Plain:
      if (OutputIsConsole()) {
        console.savedCodePage = GetConsoleOutputCP();
        console.changed = true;
        GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &console.savedMode);
        SetConsoleOutputCP(CP_UTF8);
      }
      sessionRenderer = MakePlainRenderer();
      break;
    case RendererKind::None:
      sessionRenderer.reset();
      break;
  }
  SetScreenRenderer(sessionRenderer.get());
  EnterRawKeyboard();
}

void ScreenSessionEnd() {
  if (sessionRenderer) sessionRenderer->End();
  SetScreenRenderer(nullptr);
  sessionRenderer.reset();
  SetDisplayModesChanged(false);
  RestoreTerminal();
  if (console.changed) {
    SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), console.savedMode);
    SetConsoleOutputCP(console.savedCodePage);
    console = ConsoleState{};
  }
  if (const char* dump = std::getenv("GANTRY_SCREEN_DUMP"); dump != nullptr && *dump != 0)
    WriteScreenDump(dump);
}

}  // namespace host
}  // namespace platform
