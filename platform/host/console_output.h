// The renderers' output to the host's standard output, buffered so that a
// screenful costs a few system calls instead of one per character.
#pragma once
#include <cstddef>
#include <string>

namespace platform {
namespace host {

void ConsoleOut(const char* bytes, size_t count);
void ConsoleOut(const std::string& text);
// Writes everything buffered to standard output.
void ConsoleFlush();

// The operating system's write to standard output: how many of the bytes it
// took, 0 or less when it takes none (a closed or broken output).
long OsWriteStandardOutput(const char* bytes, size_t count);

}  // namespace host
}  // namespace platform
