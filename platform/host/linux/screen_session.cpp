// A process session on the host: which renderer shows the screen, the
// terminal keyboard, and what is left behind at the end (a tidy terminal, an
// optional screen dump).
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/host/host_clock.h"
#include "platform/host/host_screen.h"
#include "platform/host/screen_renderer.h"
#include "platform/host/terminal_mode.h"

namespace platform {
namespace host {
namespace {

enum class RendererKind { Terminal, Plain, None };

std::unique_ptr<ScreenRenderer> sessionRenderer;

// Any other GANTRY_SCREEN value names the screen's own place, a file or a
// terminal (the sysop's, when the caller has standard input and output):
// it becomes descriptor 1, and a terminal also the keyboard on descriptor 0.
void PlaceScreen(const char* path) {
  int fd = open(path, O_RDWR | O_CREAT | O_APPEND | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "GANTRY_SCREEN \"%s\": %s; no screen\n", path, std::strerror(errno));
    fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  }
  if (fd < 0) return;
  dup2(fd, 1);
  if (isatty(fd)) dup2(fd, 0);
  close(fd);
}

RendererKind ChosenRenderer() {
  const char* choice = std::getenv("GANTRY_SCREEN");
  if (choice != nullptr && *choice != 0) {
    if (std::strcmp(choice, "tty") == 0) return RendererKind::Terminal;
    if (std::strcmp(choice, "plain") == 0) return RendererKind::Plain;
    if (std::strcmp(choice, "none") == 0) return RendererKind::None;
    PlaceScreen(choice);
  }
  return isatty(1) ? RendererKind::Terminal : RendererKind::Plain;
}

std::unique_ptr<ScreenRenderer> MakeTerminalRendererForStdout() {
  winsize size{};
  int rows = 0, columns = 0;
  if (ioctl(1, TIOCGWINSZ, &size) == 0) {
    rows = size.ws_row;
    columns = size.ws_col;
  }
  SetDisplayModesChanged(true);
  return MakeTerminalRenderer(rows, columns);
}

}  // namespace

void ScreenSessionBegin() {
  ConfigureClockFromEnvironment(true);
  switch (ChosenRenderer()) {
    case RendererKind::Terminal:
      sessionRenderer = MakeTerminalRendererForStdout();
      break;
    case RendererKind::Plain:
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
  if (const char* dump = std::getenv("GANTRY_SCREEN_DUMP"); dump != nullptr && *dump != 0)
    WriteScreenDump(dump);
}

}  // namespace host
}  // namespace platform
