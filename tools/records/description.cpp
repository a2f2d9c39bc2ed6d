// Describe and Parse: a host file as `Name = value` lines and back.
//
// Describe writes every interpreted field, then works out which bytes those
// lines would not give back (bytes no field covers, string tails past the
// length, a length byte over the capacity) and writes exactly those as raw
// lines. Parse applies the lines in order to zero bytes, so the raw lines
// land last and the file comes back byte for byte.
#include <algorithm>
#include <cstdio>
#include <sstream>

#include "tools/records/numbers.h"
#include "tools/records/records.h"

namespace records {
namespace {

constexpr size_t kRawBytesPerLine = 16;
// Two bytes that differ with at most this many equal bytes between them go
// on one raw line, which keeps scattered bytes readable.
constexpr size_t kRawGap = 2;

bool IsText(FieldType type) { return type == FieldType::String || type == FieldType::Date; }

std::string EntryName(const Field& field, size_t index) {
  if (field.Count == 1) return field.Name;
  return std::string(field.Name) + "[" + std::to_string(index) + "]";
}

size_t NameColumn(const FieldTable& table) {
  size_t width = 0;
  for (size_t i = 0; i < table.fieldCount; ++i)
    width = std::max(width, EntryName(table.fields[i], table.fields[i].Count - 1u).size());
  return width;
}

std::string HexOffset(size_t offset, size_t fileSize) {
  char text[16];
  std::snprintf(text, sizeof text, fileSize > 0x1000 ? "0x%04zX" : "0x%03zX", offset);
  return text;
}

// One record's field lines and raw lines. `slice` is the record's bytes as
// they stand in the file (shorter than the record when the file ends early);
// raw offsets are counted from the record's start.
void DescribeRecord(const FieldTable& table, const std::vector<uint8_t>& slice, std::ostream& out) {
  std::vector<uint8_t> bytes = slice;
  if (bytes.size() < table.recordSize) bytes.resize(table.recordSize, 0);
  // What the field lines alone rebuild, to be compared with the real bytes.
  std::vector<uint8_t> rebuilt(bytes.size(), 0);
  size_t column = NameColumn(table);

  for (size_t f = 0; f < table.fieldCount; ++f) {
    const Field& field = table.fields[f];
    for (size_t index = 0; index < field.Count; ++index) {
      size_t offset = EntryOffset(field, index);
      std::string name = EntryName(field, index);
      std::string value;
      std::string note;
      if (IsText(field.Type)) {
        size_t length = bytes[offset];
        // Empty entries of an array are left out; a single field always shows.
        if (field.Count > 1 && length == 0) continue;
        size_t shown = std::min<size_t>(length, field.Capacity);
        std::string chars(bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1),
                          bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1 + shown));
        value = QuoteText(chars);
        if (length > field.Capacity) {
          note = "  # length byte " + std::to_string(length) + " is over the capacity " +
                 std::to_string(field.Capacity) + "; a raw line keeps it";
        }
        rebuilt[offset] = static_cast<uint8_t>(shown);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1), shown,
                    rebuilt.begin() + static_cast<std::ptrdiff_t>(offset + 1));
      } else {
        value = std::to_string(ReadFieldNumber(bytes, field, offset));
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), FieldWidth(field),
                    rebuilt.begin() + static_cast<std::ptrdiff_t>(offset));
      }
      out << name << std::string(column - name.size(), ' ') << " = " << value << note << '\n';
    }
  }

  // Raw lines for every byte of the slice that the field lines miss.
  auto differs = [&](size_t i) { return bytes[i] != rebuilt[i]; };
  size_t end = slice.size();
  for (size_t i = 0; i < end;) {
    if (!differs(i)) {
      ++i;
      continue;
    }
    size_t start = i;
    size_t stop = i + 1;
    for (;;) {
      size_t next = stop;
      while (next < end && next <= stop + kRawGap && !differs(next)) ++next;
      if (next >= end || next > stop + kRawGap || next + 1 - start > kRawBytesPerLine) break;
      stop = next + 1;
    }
    out << "raw " << HexOffset(start, std::max(end, bytes.size()));
    for (size_t k = start; k < stop; ++k) {
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02X", bytes[k]);
      out << hex;
    }
    out << '\n';
    i = stop;
  }
}

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The text before a '#' comment (for lines that hold no quoted string).
std::string StripComment(const std::string& text) { return Trim(text.substr(0, text.find('#'))); }

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// The state of one Parse: the records built so far and the file's length.
struct Builder {
  FileKind kind;
  const FieldTable* table;
  std::vector<RecordBytes> records;  // one, or one per conference
  int64_t current = -1;              // index into records, -1 before a section
  bool sized = false;
  int64_t size = 0;
  size_t rawEnd = 0;  // the furthest byte of the file that a raw line set
  size_t rawEndLine = 0;
};

bool ParseSection(Builder& b, const std::string& line, std::string* reason) {
  if (b.kind != FileKind::Conferences) {
    *reason = "sections belong to CONFER.CFG only";
    return false;
  }
  std::string inner = line.back() == ']' ? line.substr(1, line.size() - 2) : std::string();
  std::vector<std::string> words = Words(inner);
  int64_t number = 0;
  if (words.size() != 2 || words[0] != "conference" || !ParseInteger(words[1], &number)) {
    *reason = "expected [conference <number>]";
    return false;
  }
  // Sections past the largest file are taken for a typing error rather than a
  // request for a file of many megabytes; every section of a file up to that
  // size is one Describe writes.
  const int64_t highest =
      static_cast<int64_t>((kMaxFileSize + b.table->recordSize - 1) / b.table->recordSize);
  if (number < 1 || number > highest) {
    *reason = "conference numbers run from 1 to " + std::to_string(highest);
    return false;
  }
  b.current = number - 1;
  while (b.records.size() < static_cast<size_t>(number)) b.records.push_back(MakeRecord(*b.table));
  return true;
}

bool ParseSize(Builder& b, const std::vector<std::string>& words, std::string* reason) {
  int64_t size = 0;
  if (words.size() != 2 || !ParseInteger(words[1], &size) || size < 0 ||
      size > static_cast<int64_t>(kMaxFileSize)) {
    *reason = "expected size <bytes>, at most " + std::to_string(kMaxFileSize);
    return false;
  }
  b.sized = true;
  b.size = size;
  return true;
}

// The record that field and raw lines go to now.
RecordBytes* CurrentRecord(Builder& b, std::string* reason) {
  if (b.kind == FileKind::Conferences && b.current < 0) {
    *reason = "CONFER.CFG fields belong under a [conference <number>] line";
    return nullptr;
  }
  return &b.records[b.kind == FileKind::Conferences ? static_cast<size_t>(b.current) : 0];
}

bool ParseRaw(Builder& b, const std::vector<std::string>& words, size_t lineNumber, std::string* reason) {
  int64_t offset = 0;
  if (words.size() < 3 || !ParseInteger(words[1], &offset) || offset < 0) {
    *reason = "expected raw <offset> <hex bytes>";
    return false;
  }
  std::vector<uint8_t> data;
  for (size_t i = 2; i < words.size(); ++i) {
    int64_t byte = 0;
    if (words[i].size() > 2 || !ParseInteger("0x" + words[i], &byte)) {
      *reason = "\"" + words[i] + "\" is not a hex byte";
      return false;
    }
    data.push_back(static_cast<uint8_t>(byte));
  }
  size_t end = static_cast<size_t>(offset) + data.size();
  size_t recordStart = 0;
  if (b.kind == FileKind::Conferences) {
    if (end > b.table->recordSize) {
      *reason = "raw bytes run past the record's " + std::to_string(b.table->recordSize) + " bytes";
      return false;
    }
    recordStart = static_cast<size_t>(std::max<int64_t>(b.current, 0)) * b.table->recordSize;
  } else if (end > kMaxFileSize) {
    *reason = "raw bytes past " + std::to_string(kMaxFileSize);
    return false;
  }
  RecordBytes* record = CurrentRecord(b, reason);
  if (!record) return false;
  SetRaw(*record, static_cast<size_t>(offset), data);
  if (recordStart + end > b.rawEnd) {
    b.rawEnd = recordStart + end;
    b.rawEndLine = lineNumber;
  }
  return true;
}

// The value after '=': a quoted string up to its closing quote, or a word.
bool SplitValue(const std::string& rest, std::string* value, std::string* reason) {
  std::string text = Trim(rest);
  if (!text.empty() && text[0] == '"') {
    size_t i = 1;
    while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
    if (i >= text.size()) {
      *reason = "the string has no closing quote";
      return false;
    }
    std::string after = Trim(text.substr(i + 1));
    if (!after.empty() && after[0] != '#') {
      *reason = "unexpected text after the string: " + after;
      return false;
    }
    *value = text.substr(0, i + 1);
    return true;
  }
  *value = StripComment(text);
  if (value->empty()) {
    *reason = "the value is missing";
    return false;
  }
  if (value->find_first_of(" \t") != std::string::npos) {
    *reason = "a value of one word, or a quoted string, expected: " + *value;
    return false;
  }
  return true;
}

bool ParseAssignment(Builder& b, const std::string& line, std::string* reason) {
  size_t equals = line.find('=');
  if (equals == std::string::npos) {
    *reason = "expected Name = value, raw, size or a comment";
    return false;
  }
  std::string name = Trim(line.substr(0, equals));
  size_t index = 0;
  const Field* field = FindField(*b.table, name, &index);
  if (!field) {
    *reason = "unknown field " + name;
    return false;
  }
  std::string value;
  if (!SplitValue(line.substr(equals + 1), &value, reason)) return false;
  std::string text = value;
  if (IsText(field->Type)) {
    if (value[0] != '"') {
      *reason = name + " takes a quoted string";
      return false;
    }
    if (!UnquoteText(value, &text, reason)) {
      *reason = name + ": " + *reason;
      return false;
    }
  } else if (value[0] == '"') {
    *reason = name + " takes a number, not a string";
    return false;
  }
  RecordBytes* record = CurrentRecord(b, reason);
  return record && SetField(*record, *b.table, name, text, reason);
}

bool ParseLine(Builder& b, const std::string& raw, size_t lineNumber, std::string* reason) {
  std::string line = Trim(raw);
  if (line.empty() || line[0] == '#') return true;
  if (line[0] == '[') return ParseSection(b, StripComment(line), reason);
  std::vector<std::string> words = Words(StripComment(line));
  if (!words.empty() && words[0] == "raw") return ParseRaw(b, words, lineNumber, reason);
  if (!words.empty() && words[0] == "size") return ParseSize(b, words, reason);
  return ParseAssignment(b, line, reason);
}

}  // namespace

std::string Describe(FileKind kind, const std::vector<uint8_t>& bytes) {
  const FieldTable& table = TableFor(kind);
  std::ostringstream out;
  out << "# " << table.title << ": " << bytes.size() << " bytes";
  size_t recordSize = table.recordSize;
  if (kind == FileKind::Conferences) {
    size_t count = (bytes.size() + recordSize - 1) / recordSize;
    out << ", " << count << (count == 1 ? " record" : " records") << " of " << recordSize << '\n';
    if (bytes.size() != count * recordSize) out << "size " << bytes.size() << '\n';
    for (size_t k = 0; k < count; ++k) {
      size_t start = k * recordSize;
      size_t stop = std::min(bytes.size(), start + recordSize);
      std::vector<uint8_t> slice(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(stop));
      out << "\n[conference " << k + 1 << "]\n";
      DescribeRecord(table, slice, out);
    }
    return out.str();
  }
  if (bytes.size() == recordSize) {
    out << ", one record\n";
  } else {
    out << "; the record is " << recordSize << '\n';
  }
  if (bytes.size() != recordSize) out << "size " << bytes.size() << '\n';
  DescribeRecord(table, bytes, out);
  return out.str();
}

bool Parse(FileKind kind, const std::string& text, std::vector<uint8_t>* bytes, std::string* error) {
  Builder b;
  b.kind = kind;
  b.table = &TableFor(kind);
  if (kind != FileKind::Conferences) b.records.push_back(MakeRecord(*b.table));

  std::istringstream in(text);
  std::string line;
  size_t lineNumber = 0;
  std::string reason;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!ParseLine(b, line, lineNumber, &reason)) {
      if (error) *error = "line " + std::to_string(lineNumber) + ": " + reason;
      return false;
    }
  }

  std::vector<uint8_t> result;
  for (const RecordBytes& record : b.records) {
    if (kind == FileKind::Conferences) {
      // A field write never grows a conference record past its size.
      result.insert(result.end(), record.bytes.begin(), record.bytes.begin() + b.table->recordSize);
    } else {
      result.insert(result.end(), record.bytes.begin(), record.bytes.end());
    }
  }
  if (b.sized) {
    if (b.rawEnd > static_cast<size_t>(b.size)) {
      if (error)
        *error = "line " + std::to_string(b.rawEndLine) + ": raw bytes run past the file size " +
                 std::to_string(b.size);
      return false;
    }
    result.resize(static_cast<size_t>(b.size), 0);
  }
  *bytes = std::move(result);
  return true;
}

}  // namespace records
