// Standard output on Windows: the standard output handle (a console, a file
// or a pipe), which a GANTRY_SCREEN file may have replaced.
#include "platform/host/console_output.h"
#include "platform/host/windows/windows_api.h"

namespace platform {
namespace host {

long OsWriteStandardOutput(const char* bytes, size_t count) {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return -1;
  DWORD chunk = static_cast<DWORD>(count > 65536 ? 65536 : count);
  DWORD written = 0;
  return WriteFile(output, bytes, chunk, &written, nullptr) ? static_cast<long>(written) : -1;
}

}  // namespace host
}  // namespace platform
