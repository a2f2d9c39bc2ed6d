// Reads the screen dump a program leaves behind when GANTRY_SCREEN_DUMP
// names a file (format in platform/host/host_screen.h).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct ScreenDump {
  std::vector<std::string> rows;            // 25 rows as UTF-8, full width
  std::vector<std::vector<uint8_t>> attrs;  // 25 rows of attributes, one per cell
  int cursorX = 0, cursorY = 0;             // absolute screen position
  int attr = 0;
  int mode = 0;
};

bool ReadScreenDump(const std::string& path, ScreenDump& dump);

// A dump row as code page 437 bytes (a glyph the code page lacks becomes '?').
// The blank glyph of code 0 reads back as a space (20h).
std::vector<uint8_t> RowAsCp437(const ScreenDump& dump, int row);  // row 1-based
// The same as a byte string, handy for comparisons with text.
std::string RowAsCp437Text(const ScreenDump& dump, int row);

// Whether some row of the dump holds `text`; the failure shows the screen.
::testing::AssertionResult ScreenShows(const ScreenDump& dump, const std::string& text);
