// A process session on the host: which renderer shows the screen, the
// terminal keyboard, and what is left behind at the end (a tidy terminal, an
// optional screen dump).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/host/host_clock.h"
#include "platform/host/host_screen.h"
#include "platform/host/os_screen.h"
#include "platform/host/screen_renderer.h"
#include "platform/host/terminal_mode.h"

namespace platform {
namespace host {
namespace {

std::unique_ptr<ScreenRenderer> sessionRenderer;

RendererKind ChosenRenderer() {
  const char* choice = std::getenv("GANTRY_SCREEN");
  if (choice != nullptr && *choice != 0) {
    if (std::strcmp(choice, "tty") == 0) return RendererKind::Terminal;
    if (std::strcmp(choice, "plain") == 0) return RendererKind::Plain;
    if (std::strcmp(choice, "none") == 0) return RendererKind::None;
    // Any other value names the screen's own place, a file or a terminal
    // (the sysop's, when the caller has standard input and output).
    OsPlaceScreen(choice);
  }
  return OsOutputIsTerminal() ? RendererKind::Terminal : RendererKind::Plain;
}

std::unique_ptr<ScreenRenderer> MakeTerminalRendererForStdout() {
  int rows = 0, columns = 0;
  OsTerminalSize(&rows, &columns);
  SetDisplayModesChanged(true);
  return MakeTerminalRenderer(rows, columns);
}

}  // namespace

void ScreenSessionBegin() {
  ConfigureClockFromEnvironment(true);
  switch (OsPrepareScreen(ChosenRenderer())) {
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
  OsEndScreen();
  if (const char* dump = std::getenv("GANTRY_SCREEN_DUMP"); dump != nullptr && *dump != 0)
    WriteScreenDump(dump);
}

}  // namespace host
}  // namespace platform
