// The Hayes tables, written as rows and laid out in their byte form at
// compile time.
#include "kit/comm/hayes_tables.h"

namespace {

// BuildCommands stores flags before the text and number after it, unlike the order of the fields
// here.
struct CommandRow {
  uint8_t number;
  const char* text;
  uint8_t flags;
};
// Number 18 does not occur.
constexpr CommandRow kCommands[] = {
    {1, "A", 7},  {2, "A/", 0}, {3, "C", 3},  {4, "D", 15},  {5, "E", 3},   {6, "F", 3},    {7, "H", 3},
    {8, "M", 3},  {9, "O", 3},  {10, "Q", 3}, {11, "S", 3},  {12, "S", 3},  {13, "P", 3},   {14, "V", 3},
    {15, "X", 3}, {16, "Z", 3}, {17, "T", 3}, {19, "&C", 3}, {20, "&D", 3}, {21, "+++", 0},
};

struct ResponseRow {
  const char* text;
  uint8_t code;
};
constexpr ResponseRow kResponses[] = {
    {"CONNECT", 1}, {"NO CARRIER", 3}, {"ERROR", 4}, {"NO DIAL", 6}, {"NO TONE", 6},
    {"BUSY", 7},    {"NO ANSWER", 8},  {"VOICE", 9}, {"RING", 2},    {"OK", 0},
};

// The speed is the units times 150: 2 gives 300, 8 gives 1200 and 16 gives 2400 bit/s. Rows
// without a speed hold 0.
struct CodeRow {
  uint16_t code;
  uint8_t speedUnits;  // connect speed in units of 150 bit/s
  uint8_t resultClass;
};
constexpr CodeRow kCodes[] = {
    {0, 0, 0}, {1, 2, 1}, {2, 0, 2}, {3, 0, 3},  {4, 0, 4},   {5, 8, 1},
    {6, 0, 6}, {7, 0, 7}, {8, 0, 8}, {9, 0, 99}, {10, 16, 1},
};
// Stands where the low byte of the next code would be, so no code may have that low byte. A 0
// could not end this table, because its first row has code 0.
const uint8_t kCodesEnd = 0xFF;

constexpr uint8_t Length(const char* text) {
  uint8_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// Copies the label without its terminating zero. L has to match the text: 14, 15 and 11 characters
// for the three tables.
template <uint8_t L, uint16_t C>
constexpr void PutLabel(LabelledTable<L, C>& table, const char* label) {
  table.labelLength = Length(label);
  for (uint8_t i = 0; i < table.labelLength; ++i) table.label[i] = label[i];
}

// Each entry starts with the number of bytes that follow it: {1, "A", 7} becomes 3, 7, 'A', 1. The
// rows take 85 bytes and the end mark one more, out of 110.
constexpr LabelledTable<14, 110> BuildCommands() {
  LabelledTable<14, 110> table{};
  PutLabel(table, "hayes commands");
  uint16_t at = 0;
  for (const CommandRow& row : kCommands) {
    uint8_t textLength = Length(row.text);
    table.bytes[at++] = static_cast<uint8_t>(textLength + 2);
    table.bytes[at++] = row.flags;
    for (uint8_t i = 0; i < textLength; ++i) table.bytes[at++] = static_cast<uint8_t>(row.text[i]);
    table.bytes[at++] = row.number;
  }
  // A length byte of 0 ends the list; real entries have at least 3 there.
  table.bytes[at] = 0;
  return table;
}

// Like the commands but without flags: "OK" becomes 3, 'O', 'K', 0. That last 0 is a code, so a
// reader must step by the length and not search for a zero byte.
constexpr LabelledTable<15, 120> BuildResponses() {
  LabelledTable<15, 120> table{};
  PutLabel(table, "hayes responses");
  uint16_t at = 0;
  for (const ResponseRow& row : kResponses) {
    uint8_t textLength = Length(row.text);
    table.bytes[at++] = static_cast<uint8_t>(textLength + 1);
    for (uint8_t i = 0; i < textLength; ++i) table.bytes[at++] = static_cast<uint8_t>(row.text[i]);
    table.bytes[at++] = row.code;
  }
  table.bytes[at] = 0;
  return table;
}

// Entries have a fixed four bytes, low byte of the code first, so no length is stored; code 5
// becomes 5, 0, 8, 1.
constexpr LabelledTable<11, 60> BuildCodes() {
  LabelledTable<11, 60> table{};
  PutLabel(table, "hayes codes");
  uint16_t at = 0;
  for (const CodeRow& row : kCodes) {
    table.bytes[at++] = static_cast<uint8_t>(row.code);
    table.bytes[at++] = static_cast<uint8_t>(row.code >> 8);
    table.bytes[at++] = row.speedUnits;
    table.bytes[at++] = row.resultClass;
  }
  table.bytes[at] = kCodesEnd;
  return table;
}

}  // namespace

// Built at compile time: a table that outgrows its area fails the build.
constexpr LabelledTable<14, 110> HayesCommands = BuildCommands();
constexpr LabelledTable<15, 120> HayesResponses = BuildResponses();
constexpr LabelledTable<11, 60> HayesCodes = BuildCodes();
