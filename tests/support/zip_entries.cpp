/*
 * Finds a zip's end record by searching backwards, then walks the central directory it points to.
 */
#include "support/zip_entries.h"

namespace {

// Takes the highest byte first: 16 00 gives 0x0016. A read past the end throws std::out_of_range.
uint32_t Little(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | b.at(at + i);
  return value;
}

}  // namespace

std::map<std::string, uint32_t> ZipEntries(const std::vector<uint8_t>& zip) {
  std::map<std::string, uint32_t> entries;
  if (zip.size() < 22) return entries;
  // The end record takes at least 22 bytes; a trailing archive comment puts it earlier, hence the
  // search.
  size_t end = zip.size() - 22;
  while (end > 0 && Little(zip, end, 4) != 0x06054B50) --end;
  if (Little(zip, end, 4) != 0x06054B50) return entries;
  uint32_t count = Little(zip, end + 10, 2);
  size_t at = Little(zip, end + 16, 4);
  for (uint32_t i = 0; i < count && Little(zip, at, 4) == 0x02014B50; ++i) {
    uint32_t size = Little(zip, at + 24, 4);
    uint32_t nameLength = Little(zip, at + 28, 2);
    uint32_t extra = Little(zip, at + 30, 2);
    uint32_t comment = Little(zip, at + 32, 2);
    entries[std::string(zip.begin() + at + 46, zip.begin() + at + 46 + nameLength)] = size;
    at += 46 + nameLength + extra + comment;
  }
  return entries;
}
