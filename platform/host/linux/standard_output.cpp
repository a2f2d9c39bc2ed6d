// Standard output on Linux: file descriptor 1.
#include <unistd.h>

#include <cerrno>

#include "platform/host/console_output.h"

namespace platform {
namespace host {

long OsWriteStandardOutput(const char* bytes, size_t count) {
  for (;;) {
    ssize_t n = ::write(1, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

}  // namespace host
}  // namespace platform
