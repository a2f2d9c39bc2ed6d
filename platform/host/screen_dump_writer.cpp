// The final screen written to a file, for tests that run a whole program and
// then look at what it left on the screen.
#include <cstdio>

#include "platform/host/host_screen.h"
#include "platform/host/text_screen.h"

namespace platform {
namespace host {

bool WriteScreenDump(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  const TextScreenState& s = TextScreen();
  for (int row = 0; row < s.rows; ++row) {
    for (int column = 0; column < s.columns; ++column) std::fputs(Cp437ToUtf8(s.cells[row][column].ch), file);
    std::fputc('\n', file);
  }
  for (int row = 0; row < s.rows; ++row) {
    for (int column = 0; column < s.columns; ++column) std::fprintf(file, "%02X", s.cells[row][column].attr);
    std::fputc('\n', file);
  }
  std::fprintf(file, "cursor %d %d attr %02X mode %d\n", s.cursorColumn, s.cursorRow, s.attr, s.mode);
  return std::fclose(file) == 0;
}

}  // namespace host
}  // namespace platform
