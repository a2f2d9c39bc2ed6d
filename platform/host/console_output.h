// The renderers' output to the host's standard output, buffered so that a
// screenful costs a few system calls instead of one per character.
#pragma once
#include <cstddef>
#include <string>

namespace platform {
namespace host {

void ConsoleOut(const char* bytes, size_t count);
void ConsoleOut(const std::string& text);
// Writes everything buffered to file descriptor 1.
void ConsoleFlush();

}  // namespace host
}  // namespace platform
