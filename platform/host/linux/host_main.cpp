// The process entry of a program on the host: argument zero becomes the
// program's full path, as DOS supplies it, then the run time takes over.
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>

#include "platform/host/devices/stdio_line.h"
#include "platform/host/host_runtime.h"
#include "platform/host/host_screen.h"
#include "platform/host/host_serial.h"

int main(int argc, char** argv) {
  // A reader of the output that has gone away (a closed pipe) is no reason
  // to end the program: the write fails, the output is dropped, and the exit
  // code stays the program's own, as on DOS.
  std::signal(SIGPIPE, SIG_IGN);
  // Nor is a file-size limit (a BBS may set one for its doors): a write past
  // it fails with an I/O error the exit steps handle, instead of ending the
  // program half-way through the node files' write-back.
  std::signal(SIGXFSZ, SIG_IGN);
  // A hang-up, an interrupt or a termination ends the program through its
  // exit steps, from the start: the node files are written back and no
  // half-written dropfile stays.
  platform::host::InstallEndSignalHandlers();
  // A caller on a terminal as standard input gets it raw before anything
  // else happens, and before the screen takes descriptor 1.
  platform::host::SetAsideStandardStreams(argc, argv);
  static char fullPath[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", fullPath, sizeof fullPath - 1);
  if (n > 0) {
    fullPath[n] = 0;
    argv[0] = fullPath;
  }
  platform::host::ScreenSessionBegin();
  platform::host::AttachConfiguredSerialDevices();
  int code = platform::host::RunProgram(ProgramMain, argc, argv);
  platform::host::ScreenSessionEnd();
  return code & 0xFF;
}
