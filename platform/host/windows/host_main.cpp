// The process entry of a program on Windows: Winsock, the 1 ms timer
// resolution the machine's waits count on, no error boxes; argument zero
// becomes the program's full path, as DOS supplies it, then the run time
// takes over. The exit code is the program's, as on DOS.
#include "platform/host/devices/stdio_line.h"
#include "platform/host/host_runtime.h"
#include "platform/host/host_screen.h"
#include "platform/host/host_serial.h"
#include "platform/host/windows/windows_api.h"

int main(int argc, char** argv) {
  // A program on a BBS has nobody to click a box away.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  WSADATA winsock{};
  WSAStartup(MAKEWORD(2, 2), &winsock);
  timeBeginPeriod(1);
  // Ctrl-C, Ctrl-Break and the console's closing end the program through
  // its exit steps, from the start.
  platform::host::InstallEndSignalHandlers();
  static char fullPath[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(nullptr, fullPath, MAX_PATH);
  if (n > 0 && n < MAX_PATH) argv[0] = fullPath;
  platform::host::SetAsideStandardStreams(argc, argv);
  platform::host::ScreenSessionBegin();
  platform::host::AttachConfiguredSerialDevices();
  int code = platform::host::RunProgram(ProgramMain, argc, argv);
  platform::host::ScreenSessionEnd();
  platform::host::RemoveSerialDevices();
  platform::host::RemoveEndSignalHandlers();
  return code & 0xFF;
}
