// What a zip archive holds, read from its central directory: for tests of
// the release archives.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Names and uncompressed sizes; empty when `zip` is no zip archive.
std::map<std::string, uint32_t> ZipEntries(const std::vector<uint8_t>& zip);
