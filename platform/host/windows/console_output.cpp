// Buffered writes to the standard output handle (a console, a file or a
// pipe). The buffer goes out when it grows large, and whenever a renderer
// flushes (before the program waits and at the end of the session).
#include "platform/host/console_output.h"

#include <cstdio>
#include <cstdlib>

#include "platform/host/windows/windows_api.h"

namespace platform {
namespace host {
namespace {

constexpr size_t kFlushThreshold = 64 * 1024;
std::string pending;

}  // namespace

void ConsoleOut(const char* bytes, size_t count) {
  // A process that ends without closing its session still shows its output.
  static const bool flushAtExit = std::atexit(ConsoleFlush) == 0;
  (void)flushAtExit;
  pending.append(bytes, count);
  if (pending.size() >= kFlushThreshold) ConsoleFlush();
}

void ConsoleOut(const std::string& text) { ConsoleOut(text.data(), text.size()); }

void ConsoleFlush() {
  if (pending.empty()) return;
  // Anything other host code left in the C library's buffer goes first, so
  // the two streams keep their order.
  std::fflush(stdout);
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  size_t done = 0;
  while (done < pending.size() && output != nullptr && output != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    DWORD chunk = static_cast<DWORD>(pending.size() - done > 65536 ? 65536 : pending.size() - done);
    if (!WriteFile(output, pending.data() + done, chunk, &written, nullptr) || written == 0)
      break;  // a closed or broken output: drop the rest
    done += written;
  }
  pending.clear();
}

}  // namespace host
}  // namespace platform
