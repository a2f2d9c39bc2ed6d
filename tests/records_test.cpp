// The records library and gantry-nodefile: descriptions that give every file
// back byte for byte, fields at the kit's offsets, the errors a description
// can hold, the example BBS and the command-line tool.
#include "tools/records/records.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "kit/base/node_images.h"
#include "kit/output/bbs_stats.h"
#include "kit/output/conference.h"
#include "support/fixtures.h"
#include "tools/records/numbers.h"

namespace {

using records::FileKind;

// The C++ standard fixes the output sequence of std::mt19937 for a given seed, so a failing size
// and seed give the same bytes on any machine. The cast keeps the low 8 bits of each 32-bit draw.
std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(generator());
  return bytes;
}

// Describes the bytes and parses that text again as the same kind. The check is an EXPECT because
// GoogleTest's ASSERT macros need a function returning void. After a failed parse the returned
// vector is still empty, so a caller comparing it with non-empty input fails as well, and the
// error and full description are already in the log.
std::vector<uint8_t> RoundTrip(FileKind kind, const std::vector<uint8_t>& bytes) {
  std::string description = records::Describe(kind, bytes);
  std::vector<uint8_t> rebuilt;
  std::string error;
  EXPECT_TRUE(records::Parse(kind, description, &rebuilt, &error)) << error << "\n" << description;
  return rebuilt;
}

// Counts the lines that begin with the prefix, not every place it occurs: a "raw " in the middle
// of a line adds nothing. A line shorter than the prefix compares unequal, so empty lines are
// harmless.
int CountLines(const std::string& text, const std::string& prefix) {
  std::istringstream in(text);
  std::string line;
  int count = 0;
  while (std::getline(in, line))
    if (line.compare(0, prefix.size(), prefix) == 0) ++count;
  return count;
}

// ---- Round trips --------------------------------------------------------

struct SizeCase {
  FileKind kind;
  size_t size;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of SizeCase. Without it a failing parameter would be printed as a dump of the struct's bytes.
void PrintTo(const SizeCase& c, std::ostream* out) {
  *out << records::KindWord(c.kind) << " file of " << c.size << " bytes";
}

// Holds no state; it is there to tie the parameter type to the TEST_P below.
class RandomRoundTrip : public ::testing::TestWithParam<SizeCase> {};

// Random bytes hold everything at once: bytes no field covers, string tails,
// length bytes over the capacity, flags that are neither 0 nor 1, negative
// numbers; the sizes take in short, exact, long and multi-record files.
TEST_P(RandomRoundTrip, ShowThenBuildGivesTheSameBytes) {
  const SizeCase& c = GetParam();
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    // The size is part of the seed so that files of different sizes do not simply share one stream
    // of bytes. For 1704 bytes and seed 1 the generator starts from 7919 + 1704 = 9623.
    std::vector<uint8_t> bytes = RandomBytes(c.size, seed * 7919u + static_cast<uint32_t>(c.size));
    // An EXPECT, so one failing seed does not hide the results of the others for this size.
    EXPECT_EQ(RoundTrip(c.kind, bytes), bytes) << "seed " << seed;
  }
}

// Each kind gets its exact record size (1704, 15211, 718 and 131 bytes) besides shorter and longer
// ones. For conferences, 718 * 2 + 300 = 1736 bytes ends inside the third record, so a partial
// last record must survive too. Size 0 covers the empty file.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, RandomRoundTrip,
    ::testing::Values(SizeCase{FileKind::NodeRecord, 1704}, SizeCase{FileKind::NodeRecord, 100},
                      SizeCase{FileKind::NodeRecord, 1800}, SizeCase{FileKind::NodeRecord, 0},
                      SizeCase{FileKind::NodeConfig, 15211}, SizeCase{FileKind::NodeConfig, 1500},
                      SizeCase{FileKind::NodeConfig, 16000}, SizeCase{FileKind::Conferences, 718},
                      SizeCase{FileKind::Conferences, 718 * 3},
                      SizeCase{FileKind::Conferences, 718 * 2 + 300}, SizeCase{FileKind::Conferences, 0},
                      SizeCase{FileKind::BbsStats, 131}, SizeCase{FileKind::BbsStats, 10},
                      SizeCase{FileKind::BbsStats, 400}));

TEST(RecordsRoundTrip, OverlongLengthByteIsShownCutAndKept) {
  // UserName begins at byte 0 and has room for 30 characters, so the loop below writes past it:
  // characters 31 to 40 land on bytes 31 to 40, where UserLocation begins. Its length byte becomes
  // 'e', which is 101, so a second field is overlong as well and the round trip at the end has to
  // keep both.
  records::RecordBytes r = fixtures::DefaultNodeRecord(1);
  // 40 characters behind a length byte of 40 in a field of capacity 30.
  for (int i = 0; i < 40; ++i)
    r.bytes[NodeRecordLayout::UserName.Offset + 1 + i] = static_cast<uint8_t>('a' + i % 26);
  r.bytes[NodeRecordLayout::UserName.Offset] = 40;
  std::string description = records::Describe(FileKind::NodeRecord, r.bytes);

  // The number after # is a comment for the reader, and parsing drops it. The quoted text holds
  // the 30 characters that fit, a to z and then abcd.
  EXPECT_NE(description.find("UserName           = \"abcdefghijklmnopqrstuvwxyzabcd\"  # length byte 40"),
            std::string::npos)
      << description;
  // Building from the 30 shown characters alone would give a length byte of 30, or 0x1E. This raw
  // line puts back 0x28, which is 40. The newline in the pattern also proves that the line covers
  // this one byte and does not run on into the text.
  EXPECT_NE(description.find("raw 0x000 28\n"), std::string::npos) << description;
  EXPECT_EQ(RoundTrip(FileKind::NodeRecord, r.bytes), r.bytes);
  // The kit reads the same cut string.
  EXPECT_EQ(records::GetText(r, records::kNodeRecordFields, "UserName"), "abcdefghijklmnopqrstuvwxyzabcd");
}

TEST(RecordsRoundTrip, FieldsAloneNeedNoRawLinesAndUninterpretedBytesDo) {
  records::RecordBytes config = fixtures::DefaultNodeConfig();
  std::string plain = records::Describe(FileKind::NodeConfig, config.bytes);
  // No raw lines means that the field lines alone rebuild the whole fixture: no byte of it needs
  // separate mention.
  EXPECT_EQ(CountLines(plain, "raw "), 0) << plain;
  EXPECT_EQ(CountLines(plain, "ComputerTypeNames["), 5) << plain;  // empty entries are left out

  // A byte between two fields, a byte of a string's tail, and the last byte.
  config.bytes[0] = 0x5A;
  // The board name is 15 characters long, so its character slot 20 lies behind the text but still
  // inside the field. The address is 501 + 1 + 20 = 522, shown as 0x020A.
  config.bytes[NodeConfigLayout::BoardName.Offset + 1 + 20] = 0x01;
  // The last byte is at 15211 - 1 = 15210, which is 0x3B6A. It guards against a description that
  // stops one byte early.
  config.bytes[NodeConfigLayout::kSize - 1] = 0xFF;
  std::string described = records::Describe(FileKind::NodeConfig, config.bytes);
  EXPECT_NE(described.find("raw 0x0000 5A\n"), std::string::npos) << described;
  EXPECT_NE(described.find("raw 0x020A 01\n"), std::string::npos) << described;
  EXPECT_NE(described.find("raw 0x3B6A FF\n"), std::string::npos) << described;
  // The stray byte in the tail must not leak into the shown name: the length byte still decides
  // where the text ends.
  EXPECT_NE(described.find("BoardName             = \"Gantry Test BBS\"\n"), std::string::npos);
  EXPECT_EQ(RoundTrip(FileKind::NodeConfig, config.bytes), config.bytes);
}

TEST(RecordsRoundTrip, ConferencesAreSectionsCountedFromOne) {
  // CONFER.CFG is its records laid end to end with nothing between them, so three fixtures of 718
  // bytes make 2154 bytes.
  std::vector<uint8_t> bytes;
  for (const records::RecordBytes& c : fixtures::DefaultConferences())
    bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
  std::string description = records::Describe(FileKind::Conferences, bytes);
  EXPECT_EQ(CountLines(description, "[conference "), 3);
  // Searching for the lines as one block also pins their order and that nothing comes between
  // them. The backslashes are escaped twice, once for C++ and once for the description, where a
  // single backslash of the path is written as two.
  size_t second = description.find(
      "[conference 2]\nConferenceName = \"Programming\"\n"
      "ConferencePath = \"C:\\\\BBS\\\\CONF\\\\PROG\\\\\"\nHasMessageBase = 1\n");
  EXPECT_NE(second, std::string::npos) << description;
  EXPECT_EQ(RoundTrip(FileKind::Conferences, bytes), bytes);

  // A section alone makes the records before it, all zero.
  std::vector<uint8_t> built;
  std::string error;
  ASSERT_TRUE(records::Parse(FileKind::Conferences, "[conference 3]\nHasMessageBase = 1\n", &built, &error))
      << error;
  // Naming section 3 sets the file's length to 3 * 718 = 2154 bytes even though sections 1 and 2
  // are not mentioned.
  ASSERT_EQ(built.size(), 3u * ConferenceLayout::kSize);
  EXPECT_EQ(built[2 * ConferenceLayout::kSize + ConferenceLayout::HasMessageBase.Offset], 1);
  // The flag is the single byte that is not zero, so 2153 zeros must remain. A stray write
  // anywhere in the three records would lower the count.
  EXPECT_EQ(std::count(built.begin(), built.end(), 0), static_cast<long>(built.size()) - 1);
}

// A board may have more than a thousand conferences: every CONFER.CFG up to
// the largest file (16 MiB) that show describes, build makes again, and a
// section past that file is refused.
TEST(RecordsRoundTrip, ConferencesUpToTheLargestFileBuildBack) {
  // 1001 records make 718718 bytes. The flag goes into the last one, index 1000 counted from zero,
  // so the description has to name section 1001 and the parser has to accept a number above a
  // thousand.
  std::vector<uint8_t> thousandAndOne(1001u * ConferenceLayout::kSize, 0);
  thousandAndOne[1000u * ConferenceLayout::kSize + ConferenceLayout::HasMessageBase.Offset] = 1;
  EXPECT_EQ(RoundTrip(FileKind::Conferences, thousandAndOne), thousandAndOne);

  const size_t kLargest = 16u * 1024 * 1024;
  std::vector<uint8_t> largest;
  std::string error;
  // A size line with no fields builds a file of zeros, which makes the largest input without
  // writing out any section. The ASSERT stops the test here on failure, because the round trip
  // below needs this buffer.
  ASSERT_TRUE(
      records::Parse(FileKind::Conferences, "size " + std::to_string(kLargest) + "\n", &largest, &error))
      << error;
  ASSERT_EQ(largest.size(), kLargest);
  EXPECT_EQ(RoundTrip(FileKind::Conferences, largest), largest);

  // 16 MiB over records of 718 bytes: the last record begun is number 23367.
  std::vector<uint8_t> built;
  // 23366 whole records take 16776788 bytes, which leaves 428 bytes of the 16777216 for the start
  // of one more. So 23367 is accepted, and 23368 would begin past the end.
  EXPECT_TRUE(records::Parse(FileKind::Conferences, "[conference 23367]\n", &built, &error)) << error;
  EXPECT_FALSE(records::Parse(FileKind::Conferences, "[conference 23368]\n", &built, &error));
  EXPECT_NE(error.find("conference numbers run from 1 to 23367"), std::string::npos) << error;
}

// ---- Field offsets ------------------------------------------------------

struct OffsetCase {
  FileKind kind;
  const char* line;
  // Counted from the start of the file, not of the record: the flag of conference 2 is at 718 +
  // 691 = 1409.
  size_t offset;
  // The bytes the line must set, starting at the offset. For a string they begin with its length
  // byte.
  std::vector<uint8_t> expected;
};

// Each line is parsed into a record filled with canary bytes, so a write
// that strays outside its field shows; the bytes are those a board writes.
TEST(RecordsOffsets, FieldsLandAtTheirBytes) {
  // The values are picked so that a wrong byte order or width shows. 4660 is 0x1234 and must be
  // stored low byte first as 34 12; 513 must become 01 02; negative numbers must be in two's
  // complement over the full width of the field. Strings carry a length byte and then the text,
  // and entry 42 of ComputerTypeNames sits at 1232 + 42 * 16 = 1904, which checks the distance
  // between entries as well as the start.
  const OffsetCase cases[] = {
      {FileKind::NodeRecord, "UserName = \"Ann\"", 0, {3, 'A', 'n', 'n'}},
      {FileKind::NodeRecord, "UserLocation = \"Rome\"", 31, {4, 'R', 'o', 'm', 'e'}},
      {FileKind::NodeRecord, "LastCallDate = \"01/05/97\"", 103, {8, '0', '1', '/', '0', '5', '/', '9', '7'}},
      {FileKind::NodeRecord,
       "ExpirationDate = \"12/31/99\"",
       130,
       {8, '1', '2', '/', '3', '1', '/', '9', '9'}},
      {FileKind::NodeRecord, "SecurityLevel = 4660", 1143, {0x34, 0x12}},
      {FileKind::NodeRecord, "SecurityLevel = 65535", 1143, {0xFF, 0xFF}},
      {FileKind::NodeRecord, "DailyDownloadLimit = -2", 1165, {0xFE, 0xFF, 0xFF, 0xFF}},
      {FileKind::NodeRecord, "AltGraphics = yes", 1271, {1}},
      {FileKind::NodeRecord, "BaudRate = 28800", 1307, {0x80, 0x70, 0, 0}},
      {FileKind::NodeRecord, "DteRateTens = 0x0F00", 1311, {0x00, 0x0F, 0, 0}},
      {FileKind::NodeRecord, "TimeLeft = -5", 1317, {0xFB, 0xFF}},
      {FileKind::NodeRecord, "TimeLeft = -32768", 1317, {0x00, 0x80}},
      {FileKind::NodeRecord, "UserRecordNumber = 513", 1320, {0x01, 0x02}},
      {FileKind::NodeRecord, "LocalSession = 1", 1383, {1}},
      {FileKind::NodeConfig, "PortNumber = 1", 1, {1, 0}},
      {FileKind::NodeConfig, "PortSpeed = 288", 3, {0x20, 0x01}},
      {FileKind::NodeConfig, "BoardName = \"X\"", 501, {1, 'X'}},
      {FileKind::NodeConfig, "SysopName = \"Sy\"", 532, {2, 'S', 'y'}},
      {FileKind::NodeConfig, "ComputerTypeNames[3] = \"Amiga\"", 1232 + 3 * 16, {5, 'A', 'm', 'i', 'g', 'a'}},
      {FileKind::NodeConfig, "ComputerTypeNames[42] = \"Z\"", 1232 + 42 * 16, {1, 'Z'}},
      {FileKind::NodeConfig, "ColourString4 = \"\\x1B[0m\"", 1953, {4, 0x1B, '[', '0', 'm'}},
      {FileKind::NodeConfig, "ColourString5 = \"\\e[1m\"", 3662, {4, 0x1B, '[', '1', 'm'}},
      {FileKind::NodeConfig, "CommDriver = 3", 5056, {3}},
      {FileKind::NodeConfig, "BbsLocation = \"Oslo\"", 5271, {4, 'O', 's', 'l', 'o'}},
      {FileKind::Conferences, "[conference 1]\nConferencePath = \"C:\\\\\"", 17, {3, 'C', ':', '\\'}},
      {FileKind::Conferences, "[conference 2]\nHasMessageBase = 1", 718 + 691, {1}},
      {FileKind::BbsStats, "TotalCalls = 100000", 0, {0xA0, 0x86, 0x01, 0x00}},
      {FileKind::BbsStats, "CallsToday = 300", 17, {0x2C, 0x01}},
  };
  for (const OffsetCase& c : cases) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(records::Parse(c.kind, c.line, &bytes, &error)) << c.line << ": " << error;
    // Parse starts from zeros, so everything outside the expected bytes has to be zero. The
    // comparison covers the whole file and not just the field.
    std::vector<uint8_t> expected(bytes.size(), 0);
    std::copy(c.expected.begin(), c.expected.end(), expected.begin() + static_cast<std::ptrdiff_t>(c.offset));
    EXPECT_EQ(bytes, expected) << c.line;

    // SetField over canaries changes exactly the same bytes.
    if (c.kind == FileKind::Conferences) continue;
    // Over zeros, a stray write of zero would go unnoticed. With every byte at 0xCC beforehand it
    // shows.
    records::RecordBytes canaries{std::vector<uint8_t>(bytes.size(), 0xCC)};
    std::string line = c.line;
    size_t equals = line.find('=');
    // The split relies on the table's exact spelling, one space on each side of '='. In "BaudRate
    // = 28800" the sign is at index 9, so the name is the first 8 characters and the value starts
    // at index 11. A new row must keep that form.
    std::string name = line.substr(0, equals - 1);
    std::string value = line.substr(equals + 2);
    // SetField takes the plain text of a string, so quotes and escapes are undone first. Numbers
    // and words such as yes stay text and are converted by SetField itself.
    if (value[0] == '"') ASSERT_TRUE(records::UnquoteText(value, &value, &error)) << error;
    ASSERT_TRUE(records::SetField(canaries, records::TableFor(c.kind), name, value, &error)) << error;
    for (size_t i = 0; i < bytes.size(); ++i) {
      // A string changes just its length byte and its characters. Setting UserName to "Ann" writes
      // bytes 0 to 3, and byte 4 must still be 0xCC although it belongs to the field: the tail is
      // left as it was.
      bool inField = i >= c.offset && i < c.offset + c.expected.size();
      EXPECT_EQ(canaries.bytes[i], inField ? c.expected[i - c.offset] : 0xCC) << c.line << " byte " << i;
    }
  }
}

// The kit reads the records through its own images: what the library writes
// is what the kit sees, signed fields included.
TEST(RecordsOffsets, KitImagesReadWhatTheLibraryWrites) {
  records::RecordBytes r = fixtures::DefaultRemoteNodeRecord(2);
  // The fixture's values are replaced by negative ones, since a getter that reads an unsigned
  // number would turn -7 in a 16-bit field into 65529.
  ASSERT_TRUE(records::SetField(r, records::kNodeRecordFields, "TimeLeft", -7));
  ASSERT_TRUE(records::SetField(r, records::kNodeRecordFields, "DownloadKilobytes", -123456));
  NodeRecordImage node;
  // The count comes from the kit's image, so the library's record must hold at least that many
  // bytes for the copy to stay in bounds.
  std::memcpy(node.Bytes, r.bytes.data(), sizeof node.Bytes);
  EXPECT_TRUE(TextEquals(node.UserName(), View(fixtures::defaults::kUserName)));
  EXPECT_TRUE(TextEquals(node.LastCallDate(), View("01/05/97")));
  EXPECT_TRUE(TextEquals(node.LastCallTime(), View("21:14:05")));
  EXPECT_EQ(node.SecurityLevel(), 100);
  EXPECT_EQ(node.TimeLeft(), -7);
  EXPECT_EQ(node.DownloadKilobytes(), -123456);
  EXPECT_EQ(node.NodeNumber(), 2);
  EXPECT_EQ(node.ComPortNumber(), 1);
  EXPECT_EQ(node.BaudRate(), 28800);
  EXPECT_EQ(node.DteRateTens(), 3840);
  EXPECT_TRUE(node.AnsiEnabled());
  EXPECT_FALSE(node.LocalSession());
  // The same flag in the local fixture is set, which shows that the two node fixtures really
  // differ here and that the check above is not met by a flag that is never written.
  EXPECT_TRUE(fixtures::DefaultNodeRecord(2).bytes[NodeRecordLayout::LocalSession.Offset] != 0);

  records::RecordBytes c = fixtures::DefaultNodeConfig();
  NodeConfigImage config;
  std::memcpy(config.Bytes, c.bytes.data(), sizeof config.Bytes);
  EXPECT_EQ(config.PortSpeed(), 288);
  EXPECT_TRUE(TextEquals(config.ComputerTypeName(2), View("Amiga")));
  EXPECT_TRUE(TextEquals(config.ColourString(5), View("\x1B[1;33m")));
  EXPECT_TRUE(TextEquals(config.SysopName(), View(fixtures::defaults::kSysopName)));
  EXPECT_TRUE(TextEquals(config.BbsLocation(), View(fixtures::defaults::kBbsLocation)));
  EXPECT_EQ(config.CommDriver(), 1);

  // These two values have all bits set in their fields yet must read differently: the 4-byte total
  // is signed and gives -1, while the 2-byte count for today is unsigned and gives 65535.
  records::RecordBytes s = fixtures::MakeBbsDat(-1, 65535);
  BbsStatsRecordImage stats;
  std::memcpy(stats.Bytes, s.bytes.data(), sizeof stats.Bytes);
  EXPECT_EQ(stats.TotalCalls(), -1);
  EXPECT_EQ(stats.CallsToday(), 65535);
}

TEST(RecordsOffsets, EveryFieldLiesInsideItsRecordAndNoneOverlap) {
  for (FileKind kind :
       {FileKind::NodeRecord, FileKind::NodeConfig, FileKind::Conferences, FileKind::BbsStats}) {
    const records::FieldTable& table = records::TableFor(kind);
    // One slot for each byte of the record, holding the index of the field that claimed it, or -1
    // while it is free. Bytes that stay free are accepted, since a record may have bytes no field
    // covers.
    std::vector<int> owner(table.recordSize, -1);
    for (size_t f = 0; f < table.fieldCount; ++f) {
      const records::Field& field = table.fields[f];
      // Each entry of an array field claims its own bytes, so entries placed too close together
      // are caught just like two different fields.
      for (size_t e = 0; e < field.Count; ++e) {
        size_t start = records::EntryOffset(field, e);
        size_t width = records::FieldWidth(field);
        // This has to be an ASSERT: the loop below indexes owner up to start + width, and going on
        // after a failure would write outside the vector.
        ASSERT_LE(start + width, table.recordSize) << field.Name;
        for (size_t i = start; i < start + width; ++i) {
          EXPECT_EQ(owner[i], -1) << field.Name << " overlaps at byte " << i;
          owner[i] = static_cast<int>(f);
        }
      }
    }
  }
}

// ---- Errors ---------------------------------------------------------------

struct ErrorCase {
  FileKind kind;
  const char* text;
  const char* error;
};

TEST(RecordsParse, ErrorsNameTheLineAndTheFault) {
  // Many rows sit one step past a limit: 65536, -32769, a name of 31 characters for a capacity of
  // 30, and entry 43 where the last is 42. The final row gives 19 bytes at offset 700 and so ends
  // at 719, one past the 718 of a conference record.
  const ErrorCase cases[] = {
      {FileKind::NodeRecord, "# a comment\n\nUserNmae = \"Ann\"", "line 3: unknown field UserNmae"},
      {FileKind::NodeRecord, "SecurityLevel = 12x", "line 1: SecurityLevel: \"12x\" is not a number"},
      {FileKind::NodeRecord, "SecurityLevel = 65536", "SecurityLevel: 65536 is outside 0..65535"},
      {FileKind::NodeRecord, "TimeLeft = -32769", "TimeLeft: -32769 is outside -32768..32767"},
      {FileKind::NodeRecord, "ComPortNumber = -1", "outside 0..255"},
      {FileKind::NodeRecord, "BaudRate = 2147483648", "outside -2147483648..2147483647"},
      {FileKind::NodeRecord, "SecurityLevel = 10 20", "a value of one word"},
      {FileKind::NodeRecord, "SecurityLevel =", "the value is missing"},
      {FileKind::NodeRecord, "SecurityLevel = \"10\"", "SecurityLevel takes a number"},
      // Numbers past 64 bits are refused, never wrapped into a value that
      // fits the field (0xFFFFFFFFFFFFFFFB wrapped is -5).
      {FileKind::NodeRecord, "TimeLeft = 0xFFFFFFFFFFFFFFFB", "\"0xFFFFFFFFFFFFFFFB\" is not a number"},
      {FileKind::NodeRecord, "TimeLeft = 18446744073709551611", "is not a number"},
      {FileKind::NodeRecord, "TimeLeft = -9223372036854775809", "is not a number"},
      {FileKind::NodeRecord, "raw 18446744073709551616 01", "expected raw <offset> <hex bytes>"},
      // A string over its capacity is an error, not cut.
      {FileKind::NodeRecord, "UserName = \"Abcdefghijklmnopqrstuvwxyz12345\"",
       "UserName: 31 characters, the capacity is 30"},
      {FileKind::NodeRecord, "LastCallDate = \"01/05/1997\"",
       "LastCallDate: 10 characters, the capacity is 8"},
      {FileKind::NodeRecord, "UserName = Ann", "UserName takes a quoted string"},
      {FileKind::NodeRecord, "UserName = \"Ann", "no closing quote"},
      {FileKind::NodeRecord, "UserName = \"Ann\" Lee", "unexpected text after the string"},
      {FileKind::NodeRecord, "UserName = \"A\\qB\"", "unknown escape \\q"},
      {FileKind::NodeRecord, "UserName = \"\\x4\"", "\\x takes two hex digits"},
      {FileKind::NodeRecord, "just words", "expected Name = value"},
      {FileKind::NodeRecord, "raw 0x10 GG", "\"GG\" is not a hex byte"},
      {FileKind::NodeRecord, "raw 0x10", "expected raw <offset> <hex bytes>"},
      {FileKind::NodeRecord, "size 10\nraw 0x20 01", "line 2: raw bytes run past the file size 10"},
      {FileKind::NodeRecord, "size -1", "expected size <bytes>"},
      {FileKind::NodeRecord, "[conference 1]", "sections belong to CONFER.CFG only"},
      {FileKind::NodeConfig, "ComputerTypeNames[43] = \"X\"", "unknown field ComputerTypeNames[43]"},
      {FileKind::NodeConfig, "BoardName[0] = \"X\"", "unknown field BoardName[0]"},
      {FileKind::Conferences, "ConferenceName = \"Main\"", "belong under a [conference <number>] line"},
      {FileKind::Conferences, "[conference 0]", "conference numbers run from 1"},
      {FileKind::Conferences, "[conference two]", "expected [conference <number>]"},
      {FileKind::Conferences,
       "[conference 1]\nraw 700 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19",
       "raw bytes run past the record's 718 bytes"},
  };
  for (const ErrorCase& c : cases) {
    // The output starts with contents of its own, so a parse that clears it or fills part of it
    // before failing is noticed. Callers can rely on their buffer being intact after an error.
    std::vector<uint8_t> bytes = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(records::Parse(c.kind, c.text, &bytes, &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << "\n  gave: " << error;
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3})) << "a failed parse leaves the output alone";
  }
}

// The library's integers: whole words, decimal or hex, anything a 64-bit
// signed number holds and nothing beyond it.
TEST(RecordsNumbers, IntegersUpToSixtyFourBits) {
  struct Case {
    const char* word;
    bool ok;
    // Read only when ok is true. The smallest value is written as -9223372036854775807LL - 1
    // because C++ applies the minus after reading the literal, and 9223372036854775808 does not
    // fit a signed 64-bit type. The same lack of symmetry is tested in the words:
    // 0x8000000000000000 is refused, but with a minus in front it is accepted.
    int64_t value;
  } cases[] = {
      {"0", true, 0},
      {"-5", true, -5},
      {"0x1F", true, 31},
      {"9223372036854775807", true, 9223372036854775807LL},
      {"-9223372036854775808", true, -9223372036854775807LL - 1},
      {"0x7FFFFFFFFFFFFFFF", true, 9223372036854775807LL},
      {"-0x8000000000000000", true, -9223372036854775807LL - 1},
      {"000000000000000000000042", true, 42},  // leading zeros add nothing
      {"9223372036854775808", false, 0},
      {"-9223372036854775809", false, 0},
      {"0x8000000000000000", false, 0},
      {"0xFFFFFFFFFFFFFFFF", false, 0},
      {"99999999999999999999", false, 0},
      {"12a", false, 0},
      {"-", false, 0},
      {"0x", false, 0},
  };
  for (const Case& c : cases) {
    int64_t value = 0;
    EXPECT_EQ(records::ParseInteger(c.word, &value), c.ok) << c.word;
    if (c.ok) EXPECT_EQ(value, c.value) << c.word;
  }
}

TEST(RecordsParse, CommentsFlagsAndLaterLinesWin) {
  // SecurityLevel is at byte 1143, which is 0x477, so the raw line hits its low byte. The field
  // goes from 5 to 6 and then to 7, because lines are applied in order and a raw line overrides a
  // field line above it. The high byte stays 0.
  const char* text =
      "# head\n"
      "UserName = \"A # not a comment\"   # a comment\n"
      "AnsiEnabled = yes\n"
      "LocalSession = off\n"
      "AltGraphics = 200\n"
      "SecurityLevel = 5\n"
      "SecurityLevel = 6\n"
      "raw 0x477 07\n";
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(records::Parse(FileKind::NodeRecord, text, &bytes, &error)) << error;
  records::RecordBytes r{bytes};
  EXPECT_EQ(records::GetText(r, records::kNodeRecordFields, "UserName"), "A # not a comment");
  EXPECT_EQ(records::GetNumber(r, records::kNodeRecordFields, "AnsiEnabled"), 1);
  EXPECT_EQ(records::GetNumber(r, records::kNodeRecordFields, "LocalSession"), 0);
  // A flag given as a number keeps it: 200 is not reduced to 1, so a board's unusual flag bytes
  // can be described by their field lines.
  EXPECT_EQ(records::GetNumber(r, records::kNodeRecordFields, "AltGraphics"), 200);
  EXPECT_EQ(records::GetNumber(r, records::kNodeRecordFields, "SecurityLevel"), 7);
}

TEST(RecordsParse, SizeMakesShortAndLongFiles) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(records::Parse(FileKind::NodeRecord, "size 200\nUserName = \"Ann\"\n", &bytes, &error))
      << error;
  // The size line cuts the record, and a field that lies inside the remaining 200 bytes can still
  // be set.
  ASSERT_EQ(bytes.size(), 200u);
  EXPECT_EQ(bytes[0], 3);
  ASSERT_TRUE(records::Parse(FileKind::NodeConfig, "size 15300\nraw 15299 EE\n", &bytes, &error)) << error;
  // 15300 is 89 bytes more than a configuration record. The raw line addresses the very last of
  // them, with a decimal offset this time.
  ASSERT_EQ(bytes.size(), 15300u);
  EXPECT_EQ(bytes[15299], 0xEE);
  ASSERT_TRUE(records::Parse(FileKind::Conferences, "size 0\n", &bytes, &error)) << error;
  // The vector still held 15300 bytes from the parse before, so finding it empty shows that Parse
  // replaces the output and does not add to it.
  EXPECT_TRUE(bytes.empty());
}

TEST(RecordsText, QuotingEscapesEveryByteThatIsNotPrintable) {
  std::string all;
  // The counter is an int because an 8-bit one could never reach 256 and the loop would not end.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string quoted = records::QuoteText(all);
  // The searches look at the borders between plain and escaped characters: the control bytes at
  // the start, the quote and the backslash, which are printable but have a meaning of their own,
  // the step from ~ to 0x7F, and the last byte directly before the closing quote.
  EXPECT_NE(quoted.find("\\x00\\x01"), std::string::npos);
  EXPECT_NE(quoted.find(" !\\\"#"), std::string::npos);
  EXPECT_NE(quoted.find("[\\\\]"), std::string::npos);
  EXPECT_NE(quoted.find("~\\x7F\\x80"), std::string::npos);
  EXPECT_NE(quoted.find("\\xFF\""), std::string::npos);
  std::string back;
  std::string error;
  ASSERT_TRUE(records::UnquoteText(quoted, &back, &error)) << error;
  EXPECT_EQ(back, all);
  EXPECT_EQ(records::QuoteText("\x1B[0;37m"), "\"\\x1B[0;37m\"");
  // \x takes exactly two digits here, so the A after \x1B is a letter of its own although it is
  // also a hex digit.
  ASSERT_TRUE(records::UnquoteText("\"\\x1BA\\t\\0\"", &back, &error));
  // C++ reads as many hex digits after \x as it finds, so the literal is split to keep the A
  // apart. The length of 4 is given because the text ends in a zero byte, which the constructor
  // would otherwise take as the end.
  EXPECT_EQ(back, std::string("\x1B"
                              "A\t\0",
                              4));
}

TEST(RecordsSetField, RejectsWithoutTouchingTheRecord) {
  records::RecordBytes r = records::MakeNodeRecord();
  std::vector<uint8_t> before = r.bytes;
  std::string error;
  // The integer 5 selects the numeric overload, which has to refuse a string field. The other
  // refusals are a number over one byte (256), a text of 16 characters that is too long, and a
  // name that is not in the table.
  EXPECT_FALSE(records::SetField(r, records::kNodeRecordFields, "UserName", 5, &error));
  EXPECT_EQ(error, "UserName is a string, not a number");
  EXPECT_FALSE(records::SetField(r, records::kNodeRecordFields, "NodeNumber", 256, &error));
  EXPECT_FALSE(records::SetField(r, records::kNodeRecordFields, "PhoneNumber", std::string(16, '5'), &error));
  EXPECT_FALSE(records::SetField(r, records::kNodeRecordFields, "Nobody", 1, &error));
  EXPECT_EQ(error, "unknown field Nobody");
  // One comparison after all four attempts is enough, as none of them may have written a byte.
  EXPECT_EQ(r.bytes, before);
}

TEST(RecordsKinds, GuessedFromTheFileName) {
  struct NameCase {
    const char* path;
    bool known;
    // Compared only when known is true; for the other rows it is a filler.
    FileKind kind;
  };
  // The match ignores case, skips directories written with either kind of slash, and accepts a
  // node number of one or more digits, 0 included. The refused rows show that the whole file name
  // has to match: something after the number, no number, or a letter in front is enough to fail.
  const NameCase cases[] = {
      {"PCEDOOR.DA1", true, FileKind::NodeRecord},
      {"/srv/bbs/pcedoor.da12", true, FileKind::NodeRecord},
      {"C:\\BBS\\Express.Cf0", true, FileKind::NodeConfig},
      {"confer.cfg", true, FileKind::Conferences},
      {"BBS.DAT", true, FileKind::BbsStats},
      {"PCEDOOR.DA1.txt", false, FileKind::NodeRecord},
      {"PCEDOOR.DA", false, FileKind::NodeRecord},
      {"DOOR.SYS", false, FileKind::NodeRecord},
      {"XBBS.DAT", false, FileKind::NodeRecord},
  };
  for (const NameCase& c : cases) {
    FileKind kind = FileKind::BbsStats;
    EXPECT_EQ(records::GuessKind(c.path, &kind), c.known) << c.path;
    if (c.known) EXPECT_EQ(kind, c.kind) << c.path;
  }
}

// ---- The example BBS -----------------------------------------------------

std::string ReadText(const std::string& path) {
  // Binary mode keeps line ends as they are in the file. A file that cannot be opened gives an
  // empty string and no error, so a caller sees the failure in its own check of the text.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The committed binaries are what their descriptions build, so neither can
// be changed without the other.
TEST(ExampleBbs, BinariesMatchTheirDescriptions) {
  // The source directory is a macro set by the build, so the test does not depend on the directory
  // it is started from.
  const std::string dir = std::string(GANTRY_SOURCE_DIR) + "/examples/bbs/";
  const char* const names[] = {"PCEDOOR.DA1", "EXPRESS.CF1", "PCEDOOR.DA2", "EXPRESS.CF2",
                               "PCEDOOR.DA3", "CONFER.CFG",  "BBS.DAT"};
  for (const char* name : names) {
    // Left unset on purpose of order: GuessKind fills it, and the ASSERT ends the test before it
    // is read if the name is not recognised.
    FileKind kind;
    ASSERT_TRUE(records::GuessKind(name, &kind));
    std::vector<uint8_t> committed;
    ASSERT_TRUE(records::ReadFile(dir + name, &committed)) << name;
    std::vector<uint8_t> built;
    std::string error;
    ASSERT_TRUE(records::Parse(kind, ReadText(dir + name + ".txt"), &built, &error)) << name << ": " << error;
    EXPECT_EQ(built, committed) << name << " differs from " << name << ".txt; run tools/make-example-bbs.sh";
  }
  std::vector<uint8_t> missing;
  EXPECT_FALSE(records::ReadFile(dir + "EXPRESS.CF3", &missing))
      << "node 3 is the node without a configuration";
}

TEST(ExampleBbs, NodesAreTheSessionsTheExampleShows) {
  const std::string dir = std::string(GANTRY_SOURCE_DIR) + "/examples/bbs/";
  records::RecordBytes node1, node2, config2, confer;
  ASSERT_TRUE(records::ReadFile(dir + "PCEDOOR.DA1", &node1.bytes));
  ASSERT_TRUE(records::ReadFile(dir + "PCEDOOR.DA2", &node2.bytes));
  ASSERT_TRUE(records::ReadFile(dir + "EXPRESS.CF2", &config2.bytes));
  ASSERT_TRUE(records::ReadFile(dir + "CONFER.CFG", &confer.bytes));
  const records::FieldTable& n = records::kNodeRecordFields;
  EXPECT_EQ(records::GetNumber(node1, n, "LocalSession"), 1);
  EXPECT_EQ(records::GetNumber(node1, n, "AnsiEnabled"), 1);
  EXPECT_EQ(records::GetNumber(node2, n, "LocalSession"), 0);
  EXPECT_EQ(records::GetNumber(node2, n, "ComPortNumber"), 1);
  EXPECT_EQ(records::GetNumber(node2, n, "BaudRate"), 28800);
  EXPECT_EQ(records::GetNumber(node2, n, "DteRateTens"), 3840);
  EXPECT_EQ(records::GetNumber(config2, records::kNodeConfigFields, "PortNumber"), 0);
  EXPECT_EQ(records::GetNumber(config2, records::kNodeConfigFields, "PortSpeed"), 288);
  EXPECT_EQ(records::GetText(config2, records::kNodeConfigFields, "BoardName"), "Gantry Example BBS");
  // Node 1 sits in the conference with the message base.
  size_t conference = static_cast<size_t>(records::GetNumber(node1, n, "CurrentConference"));
  ASSERT_GE(confer.bytes.size(), conference * ConferenceLayout::kSize);
  EXPECT_NE(
      confer.bytes[(conference - 1) * ConferenceLayout::kSize + ConferenceLayout::HasMessageBase.Offset], 0);
}

// ---- Fixtures ------------------------------------------------------------

TEST(Fixtures, TempBbsHoldsTheFilesAndGoesAway) {
  // Kept outside the block, because the path is needed after the object that owns the directory is
  // gone.
  std::string dir;
  {
    fixtures::TempBbs bbs;
    dir = bbs.dir;
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(bbs.WriteNodeRecord(4, fixtures::DefaultNodeRecord(4)));
    ASSERT_TRUE(bbs.WriteNodeConfig(4, fixtures::DefaultNodeConfig()));
    ASSERT_TRUE(bbs.WriteConferences(fixtures::DefaultConferences()));
    ASSERT_TRUE(bbs.WriteBbsDat(fixtures::MakeBbsDat(1234, 5)));
    std::string error;
    // Builds the record from a description of a single field. The check on PCEDOOR.DA5 further
    // down confirms that the text went through the parser and was not written as it is.
    ASSERT_TRUE(bbs.WriteDescribed("PCEDOOR.DA5", FileKind::NodeRecord, "NodeNumber = 5\n", &error)) << error;
    EXPECT_EQ(bbs.ReadFile("PCEDOOR.DA4").size(), 1704u);
    EXPECT_EQ(bbs.ReadFile("EXPRESS.CF4").size(), 15211u);
    EXPECT_EQ(bbs.ReadFile("CONFER.CFG").size(), 3u * 718u);
    EXPECT_EQ(bbs.ReadFile("BBS.DAT").size(), 131u);
    EXPECT_EQ(bbs.ReadFile("PCEDOOR.DA5")[NodeRecordLayout::NodeNumber.Offset], 5);
    bbs.Remove("BBS.DAT");
    EXPECT_FALSE(bbs.Exists("BBS.DAT"));
    EXPECT_TRUE(bbs.Exists("CONFER.CFG"));
  }
  // The block has ended, so the destructor has run. Opening a file by its old path shows whether
  // the directory was really removed.
  std::ifstream gone(dir + "/PCEDOOR.DA4");
  EXPECT_FALSE(gone.good());
}

// ---- gantry-nodefile -----------------------------------------------------

struct RunResult {
  // The tool's exit code, or -1 when the process started by std::system did not exit normally, for
  // example because a signal ended it.
  int exitCode;
  std::string out;
  std::string err;
};

// `shell` runs before the tool in its shell (a limit it then inherits).
RunResult RunTool(const fixtures::TempBbs& work, const std::string& arguments,
                  const std::string& shell = "") {
  // The tool's path and the redirections are quoted here, but the arguments go into the command
  // unchanged, so callers quote their own paths. Input comes from /dev/null, so the tool cannot
  // wait for a terminal. Both outputs go to fixed names in the work directory and are overwritten
  // by the next run, which is why they are read before returning.
  std::string command = shell + std::string("'") + GANTRY_BIN_DIR + "/gantry-nodefile' " + arguments + " >'" +
                        work.Path("stdout") + "' 2>'" + work.Path("stderr") + "' </dev/null";
  int status = std::system(command.c_str());
  RunResult result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadText(work.Path("stdout"));
  result.err = ReadText(work.Path("stderr"));
  return result;
}

TEST(NodefileTool, ShowAndBuildGiveTheFileBack) {
  fixtures::TempBbs work;
  // 40 bytes more than a configuration record, which makes 15251, so the tool must also write a
  // size line and carry bytes that belong to no record.
  std::vector<uint8_t> original = RandomBytes(15211 + 40, 99);
  // A known name in the middle of random bytes gives the test one field line it can predict. The
  // length byte has to be set along with the letters, or the random one would decide how much is
  // shown.
  original[NodeConfigLayout::BoardName.Offset] = 6;
  std::memcpy(&original[NodeConfigLayout::BoardName.Offset + 1], "Tested", 6);
  ASSERT_TRUE(work.WriteFile("express.cf7", original));

  RunResult shown = RunTool(work, "show '" + work.Path("express.cf7") + "'");
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_NE(shown.out.find("BoardName             = \"Tested\"\n"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("size 15251\n"), std::string::npos);
  // The tool's output is stored without any change, so the text that show prints must be valid
  // input for build as it stands.
  ASSERT_TRUE(work.WriteFile("described.txt", std::vector<uint8_t>(shown.out.begin(), shown.out.end())));

  RunResult built =
      RunTool(work, "build config '" + work.Path("described.txt") + "' '" + work.Path("rebuilt") + "'");
  ASSERT_EQ(built.exitCode, 0) << built.err;
  EXPECT_EQ(work.ReadFile("rebuilt"), original);

  // --kind names a file whose name says nothing.
  ASSERT_TRUE(work.WriteFile("stats.bin", fixtures::MakeBbsDat(77, 3).bytes));
  RunResult stats = RunTool(work, "show '" + work.Path("stats.bin") + "' --kind bbsdat");
  ASSERT_EQ(stats.exitCode, 0) << stats.err;
  EXPECT_NE(stats.out.find("TotalCalls = 77\nCallsToday = 3\n"), std::string::npos) << stats.out;
}

TEST(NodefileTool, FailuresGoToStandardErrorWithExitCodeOne) {
  fixtures::TempBbs work;
  ASSERT_TRUE(work.WriteFile("bad.txt", {'S', 'e', 'c', 'u', 'r', 'i', 't', 'y', 'L', 'e', 'v', 'e', 'l', ' ',
                                         '=', ' ', 'x', '\n'}));
  ASSERT_TRUE(work.WriteFile("stats.bin", fixtures::MakeBbsDat(1, 1).bytes));
  // The directory has the name of a node record, so the kind is recognised and reading is the step
  // that fails.
  ASSERT_TRUE(std::filesystem::create_directory(work.Path("PCEDOOR.DA8")));
  struct FailCase {
    std::string arguments;
    const char* message;
  };
  const FailCase cases[] = {
      {"build node '" + work.Path("bad.txt") + "' '" + work.Path("out") + "'",
       "bad.txt: line 1: SecurityLevel"},
      {"build nodes '" + work.Path("bad.txt") + "' '" + work.Path("out") + "'", "unknown kind nodes"},
      {"build node '" + work.Path("none.txt") + "' '" + work.Path("out") + "'", "cannot read"},
      {"show '" + work.Path("stats.bin") + "'", "cannot tell the kind"},
      {"show '" + work.Path("PCEDOOR.DA9") + "'", "cannot read"},
      {"show '" + work.dir + "'/PCEDOOR.DA8", "cannot read"},  // a directory
      {"frobnicate", "unknown command frobnicate"},
      {"", "no command given"},
  };
  for (const FailCase& c : cases) {
    RunResult r = RunTool(work, c.arguments);
    EXPECT_EQ(r.exitCode, 1) << c.arguments;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.arguments << "\n  gave: " << r.err;
    // Nothing may reach standard output on failure, so a script that redirects a description to a
    // file does not mistake an error for content.
    EXPECT_TRUE(r.out.empty()) << c.arguments;
  }
  // Several of the commands above named this file as their target. A build that fails before it
  // has its bytes must not leave one behind.
  EXPECT_FALSE(work.Exists("out"));

  // A file larger than build makes is not shown either (a sparse one here).
  {
    std::ofstream big(work.Path("CONFER.CFG"), std::ios::binary);
    // Seeking to 16777216 and writing one byte gives a size of 16777217, one more than the limit,
    // while most of the file takes no disk space on systems with sparse files.
    big.seekp(16 * 1024 * 1024);
    big.put('\0');
  }
  RunResult tooBig = RunTool(work, "show '" + work.Path("CONFER.CFG") + "'");
  EXPECT_EQ(tooBig.exitCode, 1);
  EXPECT_NE(tooBig.err.find("has 16777217 bytes; show and build take files of at most 16777216"),
            std::string::npos)
      << tooBig.err;
  EXPECT_TRUE(tooBig.out.empty());

  // A file-size limit (one 512-byte block) that the built file runs into is
  // a failed write like any other, not the end of the tool by SIGXFSZ.
  ASSERT_TRUE(work.WriteFile("config.txt", {'s', 'i', 'z', 'e', ' ', '1', '5', '2', '1', '1', '\n'}));
  // exec replaces the shell with the tool, so the status is the tool's own. If the signal ended
  // it, RunTool would report -1 and not the expected 1.
  RunResult limited =
      RunTool(work, "build config '" + work.Path("config.txt") + "' '" + work.Path("big") + "'",
              "ulimit -f 1; exec ");
  EXPECT_EQ(limited.exitCode, 1);
  EXPECT_NE(limited.err.find("cannot write"), std::string::npos) << limited.err;

  // Help that was asked for is a success: it goes to standard output with exit code 0, unlike the
  // call without a command above, which fails.
  RunResult help = RunTool(work, "--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("usage: gantry-nodefile show FILE"), std::string::npos);
}

}  // namespace
