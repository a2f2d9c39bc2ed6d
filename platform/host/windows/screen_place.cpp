// The screen's place on Windows: the standard output handle, a console's
// size, its VT sequences and UTF-8 output for the renderers (Windows 10 and
// later; a console without VT sequences gets the plain renderer), put back
// at the end.
#include <cstdio>

#include "platform/host/os_screen.h"
#include "platform/host/windows/windows_api.h"

namespace platform {
namespace host {
namespace {

struct ConsoleState {
  bool changed = false;
  DWORD savedMode = 0;
  UINT savedCodePage = 0;
};
ConsoleState console;

HANDLE Output() { return GetStdHandle(STD_OUTPUT_HANDLE); }

// The console's output in UTF-8, with VT sequences when `vt`; false when it
// takes no VT sequences.
bool SwitchConsole(bool vt) {
  DWORD mode = 0;
  GetConsoleMode(Output(), &mode);
  if (vt && !SetConsoleMode(Output(), mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
    return false;
  console.changed = true;
  console.savedMode = mode;
  console.savedCodePage = GetConsoleOutputCP();
  SetConsoleOutputCP(CP_UTF8);
  return true;
}

}  // namespace

void OsPlaceScreen(const char* path) {
  HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "GANTRY_SCREEN \"%s\": Windows error %lu; no screen\n", path, GetLastError());
    file = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                       nullptr);
  }
  if (file != INVALID_HANDLE_VALUE) SetStdHandle(STD_OUTPUT_HANDLE, file);
}

bool OsOutputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(Output(), &mode) != 0;
}

// A file or a pipe takes what it is asked for as it is.
RendererKind OsPrepareScreen(RendererKind kind) {
  if (kind == RendererKind::None || !OsOutputIsTerminal()) return kind;
  if (kind == RendererKind::Terminal && !SwitchConsole(true)) kind = RendererKind::Plain;
  if (kind == RendererKind::Plain) SwitchConsole(false);
  return kind;
}

void OsTerminalSize(int* rows, int* columns) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(Output(), &info)) return;
  *rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  *columns = info.srWindow.Right - info.srWindow.Left + 1;
}

void OsEndScreen() {
  if (!console.changed) return;
  SetConsoleMode(Output(), console.savedMode);
  SetConsoleOutputCP(console.savedCodePage);
  console = ConsoleState{};
}

}  // namespace host
}  // namespace platform
