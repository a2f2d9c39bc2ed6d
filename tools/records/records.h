// The host BBS's binary files as readable text and back: PCEDOOR.DA<n>,
// EXPRESS.CF<n>, CONFER.CFG and BBS.DAT.
//
// Each file kind has one table of the fields the door kit interprets: the
// kit's own, from its layout headers. The same table drives Describe, which
// turns a file's bytes into `Name = value` lines, and Parse, which turns such
// lines back into bytes. Every byte that no field accounts for, and every
// byte past a string's length, is written as a `raw <offset> <hex bytes>`
// line, so Parse(Describe(file)) gives the file back byte for byte.
//
// The description format, one item per line ('#' starts a comment):
//   UserName = "Ann Example"          strings and dates, quoted, with \" \\ \xNN
//   SecurityLevel = 100               numbers, decimal or 0x hex
//   AnsiEnabled = 1                   flags: 0/1, yes/no, true/false or a byte
//   ComputerTypeNames[3] = "Amiga"    entry 3 (from 0) of an array of strings
//   raw 0x08B 01 02 FF                bytes from an offset on
//   size 1800                         the file's length (default: the records)
//   [conference 2]                    CONFER.CFG: the lines below belong to
//                                     conference 2, the file's second record;
//                                     their raw offsets count from its start
// Lines apply in order, later ones over earlier ones; bytes nothing sets are
// zero. A string longer than its field's capacity is an error, not cut: a
// damaged length byte is written with a raw line instead.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "kit/base/byte_image.h"

namespace records {

// A field as the kit's layout headers describe it (kit/base/byte_image.h).
using ::FieldType;
using Field = ::ImageField;

struct FieldTable {
  const char* title;  // a line about the file, for the description's head
  uint16_t recordSize;
  const Field* fields;
  size_t fieldCount;
};

extern const FieldTable kNodeRecordFields;  // PCEDOOR.DA<n>
extern const FieldTable kNodeConfigFields;  // EXPRESS.CF<n>
extern const FieldTable kConferenceFields;  // one record of CONFER.CFG
extern const FieldTable kBbsStatsFields;    // BBS.DAT

enum class FileKind : uint8_t { NodeRecord, NodeConfig, Conferences, BbsStats };

const FieldTable& TableFor(FileKind kind);
// The kind's word on the command line: node, config, confer, bbsdat.
const char* KindWord(FileKind kind);
bool KindFromWord(const std::string& word, FileKind* kind);
// The kind a file name stands for (PCEDOOR.DA<n>, EXPRESS.CF<n>, CONFER.CFG,
// BBS.DAT, in any case; a directory part is ignored).
bool GuessKind(const std::string& path, FileKind* kind);

// Width in bytes of one field entry in the file (strings: length byte too).
using ::FieldWidth;

// The bytes of one record (or of a whole file).
struct RecordBytes {
  std::vector<uint8_t> bytes;
};

// All-zero records of each kind, of the record size.
RecordBytes MakeRecord(const FieldTable& table);
RecordBytes MakeNodeRecord();
RecordBytes MakeNodeConfig();
RecordBytes MakeConferenceRecord();
RecordBytes MakeBbsStats();

// Looks a field up by its name, "ComputerTypeNames[3]" naming entry 3 of an
// array (a bare array name means entry 0). Null when there is no such field
// or the index is past the array.
const Field* FindField(const FieldTable& table, const std::string& name, size_t* index);
// The file offset of entry `index` of a field.
size_t EntryOffset(const Field& field, size_t index);

// Setters for tests and tools. Each returns false, with a reason in *error
// when it is given, for an unknown field, a value out of the field's range or
// a text longer than its capacity; the record is then unchanged. A string set
// writes the length byte and the characters and leaves the rest of the field
// as it was. The record grows with zeros when it is too short for the field.
bool SetField(RecordBytes& record, const FieldTable& table, const std::string& name, const std::string& text,
              std::string* error = nullptr);
bool SetField(RecordBytes& record, const FieldTable& table, const std::string& name, int64_t value,
              std::string* error = nullptr);
// Writes `data` from `offset` on, growing the record as needed.
void SetRaw(RecordBytes& record, size_t offset, const std::vector<uint8_t>& data);

// Field readers: a number field's value, or a string field's characters (cut
// at the capacity, as the kit reads them). A missing field reads as 0 or "".
int64_t GetNumber(const RecordBytes& record, const FieldTable& table, const std::string& name);
std::string GetText(const RecordBytes& record, const FieldTable& table, const std::string& name);

// A string as the description shows it, with quotes and escapes, and back.
std::string QuoteText(const std::string& text);
bool UnquoteText(const std::string& quoted, std::string* text, std::string* error);

// The largest file Parse makes (a `size` line, or CONFER.CFG's sections up to
// the one whose record begins below this), and so the largest that show
// describes: whatever it describes, build makes again.
constexpr size_t kMaxFileSize = 16 * 1024 * 1024;

// The whole file `bytes` as a description (see the top of this header).
std::string Describe(FileKind kind, const std::vector<uint8_t>& bytes);
// A description back into the file's bytes. On failure *error names the line
// ("line 12: ...") and *bytes is left unchanged.
bool Parse(FileKind kind, const std::string& text, std::vector<uint8_t>* bytes, std::string* error);

// Whole-file reads and writes on the host.
bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace records
