// The screen's place on Linux: descriptor 1, a terminal's size by ioctl.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/os_screen.h"

namespace platform {
namespace host {

// The file or terminal becomes descriptor 1, and a terminal also the
// keyboard on descriptor 0.
void OsPlaceScreen(const char* path) {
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

bool OsOutputIsTerminal() { return isatty(1) != 0; }

// A terminal takes every renderer as it is.
RendererKind OsPrepareScreen(RendererKind kind) { return kind; }

void OsTerminalSize(int* rows, int* columns) {
  winsize size{};
  if (ioctl(1, TIOCGWINSZ, &size) != 0) return;
  *rows = size.ws_row;
  *columns = size.ws_col;
}

void OsEndScreen() {}

}  // namespace host
}  // namespace platform
