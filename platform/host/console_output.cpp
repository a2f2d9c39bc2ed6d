// Buffered writes to standard output. The buffer goes out when it grows
// large, and whenever a renderer flushes (before the program waits and at
// the end of the session).
#include "platform/host/console_output.h"

#include <cstdio>
#include <cstdlib>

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
  size_t done = 0;
  while (done < pending.size()) {
    long n = OsWriteStandardOutput(pending.data() + done, pending.size() - done);
    if (n <= 0) break;  // a closed or broken output: drop the rest
    done += static_cast<size_t>(n);
  }
  pending.clear();
}

}  // namespace host
}  // namespace platform
