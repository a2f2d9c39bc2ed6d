// Field access by name, the quoting of strings, and whole-file reads and
// writes: the pieces that the description code and the tests share.
#include "tools/records/records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tools/records/numbers.h"

namespace records {

namespace {

struct KindName {
  FileKind kind;
  const char* word;
};
// KindWord and KindFromWord both search this table, so a word and its kind convert both ways.
const KindName kKindWords[] = {
    {FileKind::NodeRecord, "node"},
    {FileKind::NodeConfig, "config"},
    {FileKind::Conferences, "confer"},
    {FileKind::BbsStats, "bbsdat"},
};

// A file name's kind by its fixed part: the node files carry the node number
// after the prefix, the other two have one name each.
struct NamePattern {
  const char* name;
  bool isPrefix;
  FileKind kind;
};
// Names must be in capitals here, because GuessKind raises the file name to capitals before
// comparing.
const NamePattern kNamePatterns[] = {
    {"PCEDOOR.DA", true, FileKind::NodeRecord},
    {"EXPRESS.CF", true, FileKind::NodeConfig},
    {"CONFER.CFG", false, FileKind::Conferences},
    {"BBS.DAT", false, FileKind::BbsStats},
};

std::string Upper(std::string text) {
  for (char& ch : text)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return text;
}

// The setters let callers leave out the error pointer, so a null one drops the reason.
void Fail(std::string* error, const std::string& reason) {
  if (error) *error = reason;
}

// Only lengthens, never cuts. The setters call it after their last check, which is what leaves a
// record unchanged when they fail.
void Grow(RecordBytes& record, size_t end) {
  if (record.bytes.size() < end) record.bytes.resize(end, 0);
}

bool IsText(FieldType type) { return type == FieldType::String || type == FieldType::Date; }

}  // namespace

const FieldTable& TableFor(FileKind kind) {
  switch (kind) {
    case FileKind::NodeRecord:
      return kNodeRecordFields;
    case FileKind::NodeConfig:
      return kNodeConfigFields;
    case FileKind::Conferences:
      return kConferenceFields;
    case FileKind::BbsStats:
      return kBbsStatsFields;
  }
  // Reached only by a value outside the enumerators; the reference has to name some table.
  return kNodeRecordFields;
}

const char* KindWord(FileKind kind) {
  for (const KindName& k : kKindWords)
    if (k.kind == kind) return k.word;
  return "";
}

bool KindFromWord(const std::string& word, FileKind* kind) {
  for (const KindName& k : kKindWords) {
    if (word == k.word) {
      *kind = k.kind;
      return true;
    }
  }
  return false;
}

// Both slash styles end the directory part. "C:\BBS\pcedoor.da12" becomes "PCEDOOR.DA12", and the
// "12" after the 10-character prefix is all digits, so it is a node record. The bare prefix
// without a number matches nothing, and *kind is then left alone.
bool GuessKind(const std::string& path, FileKind* kind) {
  size_t slash = path.find_last_of("/\\");
  std::string name = Upper(slash == std::string::npos ? path : path.substr(slash + 1));
  for (const NamePattern& p : kNamePatterns) {
    bool match = name == p.name;
    if (p.isPrefix) {
      // The node files end in the node number, so "PCEDOOR.DA1.TXT" (a
      // description) is not taken for a node file.
      size_t length = std::strlen(p.name);
      match = name.size() > length && name.compare(0, length, p.name) == 0 &&
              name.find_first_not_of("0123456789", length) == std::string::npos;
    }
    if (match) {
      *kind = p.kind;
      return true;
    }
  }
  return false;
}

RecordBytes MakeRecord(const FieldTable& table) {
  RecordBytes record;
  record.bytes.assign(table.recordSize, 0);
  return record;
}
RecordBytes MakeNodeRecord() { return MakeRecord(kNodeRecordFields); }
RecordBytes MakeNodeConfig() { return MakeRecord(kNodeConfigFields); }
RecordBytes MakeConferenceRecord() { return MakeRecord(kConferenceFields); }
RecordBytes MakeBbsStats() { return MakeRecord(kBbsStatsFields); }

const Field* FindField(const FieldTable& table, const std::string& name, size_t* index) {
  std::string base = name;
  size_t entry = 0;
  size_t open = name.find('[');
  if (open != std::string::npos) {
    if (name.back() != ']') return nullptr;
    int64_t value = 0;
    // For "ComputerTypeNames[3]" the bracket is at 17 and the length is 20, so one character from
    // 18 on is parsed. Empty brackets give an empty word, which ParseInteger refuses. The sign is
    // checked before the cast to size_t, where -1 would turn into a huge index.
    if (!ParseInteger(name.substr(open + 1, name.size() - open - 2), &value) || value < 0) return nullptr;
    base = name.substr(0, open);
    entry = static_cast<size_t>(value);
  }
  for (size_t i = 0; i < table.fieldCount; ++i) {
    const Field& field = table.fields[i];
    if (base != field.Name) continue;
    if (entry >= field.Count) return nullptr;
    // A field that is not an array takes no index at all, not even [0]. *index is written only on
    // success.
    if (open != std::string::npos && field.Count == 1) return nullptr;
    if (index) *index = entry;
    return &field;
  }
  return nullptr;
}

size_t EntryOffset(const Field& field, size_t index) { return field.Offset + index * field.Stride; }

namespace {

// FindField for the setters: an unknown name is their error.
const Field* FindFieldOrFail(const FieldTable& table, const std::string& name, size_t* index,
                             std::string* error) {
  const Field* field = FindField(table, name, index);
  if (!field) Fail(error, "unknown field " + name);
  return field;
}

}  // namespace

bool SetField(RecordBytes& record, const FieldTable& table, const std::string& name, const std::string& text,
              std::string* error) {
  size_t index = 0;
  const Field* field = FindFieldOrFail(table, name, &index, error);
  if (!field) return false;
  if (!IsText(field->Type)) {
    int64_t value = 0;
    if (!ParseFieldNumber(text, field->Type, &value)) {
      Fail(error, name + ": \"" + text + "\" is not a number");
      return false;
    }
    // The other overload checks the range and writes the bytes, so "300" for a U8 field parses
    // here and is refused there as outside 0..255.
    return SetField(record, table, name, value, error);
  }
  if (text.size() > field->Capacity) {
    Fail(error, name + ": " + std::to_string(text.size()) + " characters, the capacity is " +
                    std::to_string(field->Capacity));
    return false;
  }
  size_t offset = EntryOffset(*field, index);
  // Room is needed for the length byte as well as the characters. Growing may move the buffer, so
  // its data pointer is taken afterwards.
  Grow(record, offset + 1 + text.size());
  record.bytes[offset] = static_cast<uint8_t>(text.size());
  std::memcpy(record.bytes.data() + offset + 1, text.data(), text.size());
  return true;
}

bool SetField(RecordBytes& record, const FieldTable& table, const std::string& name, int64_t value,
              std::string* error) {
  size_t index = 0;
  const Field* field = FindFieldOrFail(table, name, &index, error);
  if (!field) return false;
  if (IsText(field->Type)) {
    Fail(error, name + " is a string, not a number");
    return false;
  }
  NumberRange range = RangeOf(field->Type);
  // Must come before the cast to uint32_t below, which drops the high half: 0x100000001 would
  // otherwise be stored as 1.
  if (value < range.low || value > range.high) {
    Fail(error, name + ": " + std::to_string(value) + " is outside " + std::to_string(range.low) + ".." +
                    std::to_string(range.high));
    return false;
  }
  size_t offset = EntryOffset(*field, index);
  size_t width = FieldWidth(*field);
  Grow(record, offset + width);
  // Negative values go out in two's complement, low byte first: -2 becomes 0xFFFFFFFE, and a field
  // two bytes wide stores FE FF, which ReadFieldNumber turns back into -2.
  uint32_t bits = static_cast<uint32_t>(value);
  for (size_t i = 0; i < width; ++i) record.bytes[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
  return true;
}

// No field table is consulted, so the bytes may cross field borders or replace a string's length
// byte. Empty data still grows the record up to the offset.
void SetRaw(RecordBytes& record, size_t offset, const std::vector<uint8_t>& data) {
  Grow(record, offset + data.size());
  std::copy(data.begin(), data.end(), record.bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

int64_t GetNumber(const RecordBytes& record, const FieldTable& table, const std::string& name) {
  size_t index = 0;
  const Field* field = FindField(table, name, &index);
  // A text field gives 0 too, so a caller cannot tell a stored zero from a wrong name or type.
  if (!field || IsText(field->Type)) return 0;
  return ReadFieldNumber(record.bytes, *field, EntryOffset(*field, index));
}

std::string GetText(const RecordBytes& record, const FieldTable& table, const std::string& name) {
  size_t index = 0;
  const Field* field = FindField(table, name, &index);
  if (!field || !IsText(field->Type)) return std::string();
  size_t offset = EntryOffset(*field, index);
  if (offset >= record.bytes.size()) return std::string();
  size_t length = record.bytes[offset];
  if (length > field->Capacity) length = field->Capacity;
  // The record may end inside the string. With 10 bytes, a field at offset 6 and a length of 8,
  // the end is min(10, 15), so the three characters at 7 to 9 are returned. The offset check above
  // keeps the start from passing the end.
  size_t end = std::min(record.bytes.size(), offset + 1 + length);
  return std::string(record.bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1),
                     record.bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

std::string QuoteText(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) {
    // Where char is signed, a byte such as 0xE9 would be negative and print as FFFFFFE9 instead of
    // E9.
    unsigned char byte = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (byte >= 0x20 && byte < 0x7F) {
      // Only printable ASCII goes out as it is. A line break becomes \x0A, so a quoted string
      // always stays on one line.
      out += ch;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
  out += '"';
  return out;
}

namespace {

// The C escapes that the description accepts besides \xNN.
struct Escape {
  char letter;
  char value;
};
// The 0 escape is a single zero byte and not the start of an octal number: \012 gives a zero byte
// followed by the characters 1 and 2.
const Escape kEscapes[] = {
    {'\\', '\\'}, {'"', '"'},  {'\'', '\''}, {'?', '?'},  {'a', '\a'}, {'b', '\b'},   {'f', '\f'},
    {'n', '\n'},  {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'0', '\0'}, {'e', '\x1B'},
};

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

}  // namespace

bool UnquoteText(const std::string& quoted, std::string* text, std::string* error) {
  // The length test matters for a lone quote, which is both the first and the last character.
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') {
    Fail(error, "expected a quoted string");
    return false;
  }
  std::string out;
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    char ch = quoted[i];
    if (ch == '"') {
      Fail(error, "a quote inside the string must be written \\\"");
      return false;
    }
    if (ch != '\\') {
      out += ch;
      continue;
    }
    // True when the backslash stands right before the closing quote, which would otherwise be
    // taken as the escaped letter. In the four characters "a\" the backslash is at 2, and 2 + 2
    // reaches the size.
    if (i + 2 >= quoted.size()) {
      Fail(error, "the string ends in a lone backslash");
      return false;
    }
    char letter = quoted[++i];
    if (letter == 'x') {
      // Exactly two digits, so "\x1B[0m" needs no separator.
      int high = i + 1 < quoted.size() - 1 ? HexDigit(quoted[i + 1]) : -1;
      int low = i + 2 < quoted.size() - 1 ? HexDigit(quoted[i + 2]) : -1;
      if (high < 0 || low < 0) {
        Fail(error, "\\x takes two hex digits");
        return false;
      }
      // For \x1B this is 1 * 16 + 11 = 27. The index then rests on the second digit, and the
      // loop's own step moves past it.
      out += static_cast<char>(high * 16 + low);
      i += 2;
      continue;
    }
    bool known = false;
    for (const Escape& e : kEscapes) {
      if (e.letter == letter) {
        out += e.value;
        known = true;
        break;
      }
    }
    if (!known) {
      Fail(error, std::string("unknown escape \\") + letter);
      return false;
    }
  }
  *text = out;
  return true;
}

// C stdio rather than streams: a read error (a directory given for a file,
// say) is then an error result instead of an exception.
bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::vector<uint8_t> data;
  uint8_t buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) data.insert(data.end(), buffer, buffer + n);
  // fread returns 0 both at the end of the file and on an error, so ferror tells them apart, and
  // it has to be asked before the file is closed. *bytes is replaced only after a complete read.
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return false;
  *bytes = std::move(data);
  return true;
}

// Opening with "wb" empties an existing file at once, so after a failed write the old contents are
// gone.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands first so that it runs even after a short write. It also flushes buffered bytes,
  // so a full disk may show up only here.
  ok = std::fclose(file) == 0 && ok;
  return ok;
}

}  // namespace records
