// Whether a line is to be the program's standard input and output: the
// same on every operating system.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/devices/stdio_line.h"

namespace platform {
namespace host {
namespace {

// A door's -Pstdio (/Pstdio, either case of the letter) names the same
// line on its command line; the kit reads that only once the program runs,
// too late to keep the screen off the caller's descriptors.
bool StdioNamedBy(const char* argument) {
  return (argument[0] == '-' || argument[0] == '/') && (argument[1] == 'P' || argument[1] == 'p') &&
         std::strcmp(argument + 2, "stdio") == 0;
}

}  // namespace

bool StdioLineWanted(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (StdioNamedBy(argv[i])) return true;
  for (const char* prefix : {"GANTRY_COM", "GANTRY_FOSSIL_COM"})
    for (int n = 1; n <= 4; ++n) {
      std::string name = prefix + std::to_string(n);
      const char* value = std::getenv(name.c_str());
      if (value != nullptr && std::strcmp(value, "stdio") == 0) return true;
    }
  return false;
}

}  // namespace host
}  // namespace platform
