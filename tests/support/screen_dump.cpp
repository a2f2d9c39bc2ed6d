// Parser for screen dumps.
#include "screen_dump.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/host/host_screen.h"

namespace {

// A dump is this many text lines, as many attribute lines, then one cursor line.
constexpr int kRows = 25;

// Takes the length from the lead byte's high bits: E2h is 1110 0010, so 3. ASCII and stray
// continuation bytes count as 1, so a scan always moves on.
size_t Utf8Length(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// Inverts Cp437ToUtf8 by trying the codes in ascending order; the first match wins.
uint8_t Cp437Of(const std::string& glyph) {
  if (glyph == " ") return ' ';
  for (int code = 1; code < 256; ++code)
    if (glyph == platform::host::Cp437ToUtf8(static_cast<uint8_t>(code))) return static_cast<uint8_t>(code);
  return '?';
}

}  // namespace

// A file that cannot be opened leaves `dump` untouched, but a malformed one leaves it partly
// filled, so use it only after true.
bool ReadScreenDump(const std::string& path, ScreenDump& dump) {
  std::ifstream in(path);
  if (!in) return false;
  dump = ScreenDump{};
  std::string line;
  for (int row = 0; row < kRows; ++row) {
    if (!std::getline(in, line)) return false;
    dump.rows.push_back(line);
  }
  for (int row = 0; row < kRows; ++row) {
    // Each cell is two hex digits, so an odd length is malformed; "1F07" gives 1Fh and 07h.
    if (!std::getline(in, line) || line.size() % 2 != 0) return false;
    std::vector<uint8_t> attrs;
    for (size_t i = 0; i < line.size(); i += 2) {
      unsigned value = 0;
      if (std::sscanf(line.c_str() + i, "%2X", &value) != 1) return false;
      attrs.push_back(static_cast<uint8_t>(value));
    }
    dump.attrs.push_back(attrs);
  }
  if (!std::getline(in, line)) return false;
  unsigned attr = 0;
  if (std::sscanf(line.c_str(), "cursor %d %d attr %X mode %d", &dump.cursorX, &dump.cursorY, &attr,
                  &dump.mode) != 4)
    return false;
  dump.attr = static_cast<int>(attr);
  return true;
}

std::vector<uint8_t> RowAsCp437(const ScreenDump& dump, int row) {
  std::vector<uint8_t> bytes;
  // A row outside the dump gives an empty result, not a failure.
  if (row < 1 || row > static_cast<int>(dump.rows.size())) return bytes;
  const std::string& text = dump.rows[row - 1];
  for (size_t i = 0; i < text.size();) {
    size_t length = Utf8Length(static_cast<unsigned char>(text[i]));
    // substr stops at the end of the text, so a glyph cut short there is looked up as it stands.
    bytes.push_back(Cp437Of(text.substr(i, length)));
    i += length;
  }
  return bytes;
}

std::string RowAsCp437Text(const ScreenDump& dump, int row) {
  std::vector<uint8_t> bytes = RowAsCp437(dump, row);
  return std::string(bytes.begin(), bytes.end());
}

::testing::AssertionResult ScreenShows(const ScreenDump& dump, const std::string& text) {
  std::string screen;
  for (const std::string& row : dump.rows) {
    // Compares UTF-8 bytes within one row, so text that wraps onto the next row is not found.
    if (row.find(text) != std::string::npos) return ::testing::AssertionSuccess();
    screen += row + "\n";
  }
  return ::testing::AssertionFailure() << "\"" << text << "\" is not on the screen:\n" << screen;
}
