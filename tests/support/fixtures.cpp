/*
 * Builds the files of a bulletin board in a temporary directory for a test and reads them back.
 * The record builders take a record from the records library and fill it by field name through
 * SetText and SetNumber, which meet in Set, where a refused value becomes a test failure. The
 * remote caller's record is the local one with its line fields overwritten, so a change to the
 * local defaults reaches both. TempBbs turns file names into paths under its directory and passes
 * the bytes to the records library. WriteRemoteNode joins the two halves: it builds both node
 * files, writes them and hands back what was written.
 */
#include "support/fixtures.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace fixtures {

namespace defaults {
// The extern declarations in the header give these constants external linkage; a const object at
// namespace scope would otherwise be private to this source file.
const char* const kUserName = "Marcy Delgado";
const char* const kUserLocation = "Tucson, AZ";
const char* const kBoardName = "Gantry Test BBS";
const char* const kSysopName = "Walt Brennan";
const char* const kBbsLocation = "Flagstaff, AZ";
const char* const kLastCallDate = "01/05/97";
const char* const kLastCallTime = "21:14:05";
}  // namespace defaults

namespace {

// A value that does not fit its field is a fault in the test that asked for
// it: report it there.
template <typename Value>
void Set(records::RecordBytes& record, const records::FieldTable& table, const char* name, Value value) {
  // ADD_FAILURE marks the test failed but does not stop it, so the caller goes on with the record
  // after a refused value.
  std::string error;
  if (!records::SetField(record, table, name, value, &error)) ADD_FAILURE() << "fixture record: " << error;
}

}  // namespace

void SetText(records::RecordBytes& record, const records::FieldTable& table, const char* name,
             const std::string& text) {
  Set(record, table, name, text);
}

void SetNumber(records::RecordBytes& record, const records::FieldTable& table, const char* name,
               int64_t value) {
  Set(record, table, name, value);
}

// The two writes are chained: when the node record cannot be written, the configuration is not
// attempted. `written` is filled in either case, so its contents do not show success; the return
// value does.
bool WriteRemoteNode(const TempBbs& bbs, int node, uint8_t commDriver, bool longFile,
                     RemoteNodeFiles* written) {
  RemoteNodeFiles files;
  files.record = DefaultRemoteNodeRecord(node);
  files.config = DefaultNodeConfig();
  // Repeats the default on purpose of this function's promise: the first serial port holds here
  // even if DefaultNodeConfig changes.
  SetNumber(files.config, records::kNodeConfigFields, "PortNumber", 0);
  SetNumber(files.config, records::kNodeConfigFields, "CommDriver", commDriver);
  bool ok = longFile ? bbs.WriteLongNodeRecord(node, files.record) : bbs.WriteNodeRecord(node, files.record);
  // Read back from disk instead of copied from `files.record`, because the long form has filler
  // after the record that the record itself lacks.
  files.recordFile = bbs.ReadFile(NodeRecordName(node));
  ok = ok && bbs.WriteNodeConfig(node, files.config);
  if (written != nullptr) *written = files;
  return ok;
}

// Splits at CR LF pairs only; a lone CR or LF stays inside its line, and empty input gives no
// lines. For "A\r\nB\r\n" the pairs are found at 1 and 4, `start` moves from 0 to 3 to 6, and 6
// equals the size, so nothing is left over.
std::vector<std::string> DropfileLines(const std::vector<uint8_t>& bytes) {
  std::string text(bytes.begin(), bytes.end());
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  // Leftover text is reported here but not added to the returned lines.
  EXPECT_EQ(start, text.size()) << "text after the last line end";
  return lines;
}

// A constructor cannot return a result, so failure shows as an empty `dir` and a failed test,
// which still runs on.
TempBbs::TempBbs() {
  dir = MakeTempDir("bbs");
  if (dir.empty()) ADD_FAILURE() << "cannot create a temporary BBS directory";
}

TempBbs::~TempBbs() {
  if (dir.empty()) return;
  // The error_code overload reports a failed removal without throwing; an exception leaving a
  // destructor would end the whole test process.
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

std::string TempBbs::Path(const std::string& name) const { return dir + "/" + name; }

bool TempBbs::Exists(const std::string& name) const {
  // With the error_code overload, a path that cannot be examined counts as not existing instead of
  // throwing.
  std::error_code ignored;
  return std::filesystem::exists(Path(name), ignored);
}

void TempBbs::Remove(const std::string& name) const {
  std::error_code ignored;
  std::filesystem::remove(Path(name), ignored);
}

bool TempBbs::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
  return records::WriteFile(Path(name), bytes);
}

bool TempBbs::WriteNodeRecord(int node, const records::RecordBytes& record) const {
  return WriteFile(NodeRecordName(node), record.bytes);
}

bool TempBbs::WriteLongNodeRecord(int node, const records::RecordBytes& record, size_t fileLength) const {
  std::vector<uint8_t> bytes = record.bytes;
  // Only ever lengthens: a record already at `fileLength` or beyond is written unchanged. The tail
  // is 0x77 because the zeros resize adds by itself could pass for an empty part of a record.
  if (bytes.size() < fileLength) bytes.resize(fileLength, 0x77);
  return WriteFile(NodeRecordName(node), bytes);
}

bool TempBbs::WriteNodeConfig(int node, const records::RecordBytes& config) const {
  return WriteFile(NodeConfigName(node), config.bytes);
}

// The records are joined without a header or separator, so a conference's number is its position
// in the vector plus one. An empty vector gives an empty file.
bool TempBbs::WriteConferences(const std::vector<records::RecordBytes>& conferences) const {
  std::vector<uint8_t> bytes;
  for (const records::RecordBytes& c : conferences) bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
  return WriteFile("CONFER.CFG", bytes);
}

bool TempBbs::WriteBbsDat(const records::RecordBytes& stats) const {
  return WriteFile("BBS.DAT", stats.bytes);
}

// The description is parsed in full before the file is touched, so a parse failure leaves an
// existing file of that name as it was.
bool TempBbs::WriteDescribed(const std::string& name, records::FileKind kind, const std::string& description,
                             std::string* error) const {
  std::vector<uint8_t> bytes;
  if (!records::Parse(kind, description, &bytes, error)) return false;
  return WriteFile(name, bytes);
}

// The result of the read is dropped, so a caller that must tell a missing file from an empty one
// has to ask Exists.
std::vector<uint8_t> TempBbs::ReadFile(const std::string& name) const {
  std::vector<uint8_t> bytes;
  records::ReadFile(Path(name), &bytes);
  return bytes;
}

// The number is appended without padding: node 3 gives PCEDOOR.DA3.
std::string NodeRecordName(int node) { return "PCEDOOR.DA" + std::to_string(node); }
std::string NodeConfigName(int node) { return "EXPRESS.CF" + std::to_string(node); }

// `node` goes only into the NodeNumber field. The file name is chosen separately by
// WriteNodeRecord, so a test passes the same number to both.
records::RecordBytes DefaultNodeRecord(int node) {
  const records::FieldTable& t = records::kNodeRecordFields;
  records::RecordBytes r = records::MakeNodeRecord();
  SetText(r, t, "UserName", defaults::kUserName);
  SetText(r, t, "UserLocation", defaults::kUserLocation);
  SetText(r, t, "UserPassword", "SAGUARO");
  SetText(r, t, "PhoneNumber", "520-555-0142");
  SetText(r, t, "LastCallTime", defaults::kLastCallTime);
  SetText(r, t, "LastCallDate", defaults::kLastCallDate);
  SetText(r, t, "BirthDate", "07/14/68");
  SetText(r, t, "ExpirationDate", "12/31/99");
  SetNumber(r, t, "MessagesPosted", 42);
  SetNumber(r, t, "MessagesReceived", 17);
  SetNumber(r, t, "SecurityLevel", defaults::kSecurityLevel);
  // Conference 2, here and in CurrentConference below, is the second entry of DefaultConferences,
  // the one with a message base.
  SetNumber(r, t, "LastConference", 2);
  SetNumber(r, t, "TimesCalled", 118);
  SetNumber(r, t, "UploadCount", 12);
  SetNumber(r, t, "DownloadCount", 57);
  SetNumber(r, t, "Ratio", 5);
  SetNumber(r, t, "RatioType", 0);
  SetNumber(r, t, "ScreenLines", 24);
  SetNumber(r, t, "ComputerType", 1);
  SetNumber(r, t, "TimePerDay", 60);
  SetNumber(r, t, "DailyDownloadLimit", 2048);
  SetNumber(r, t, "DownloadedTodayK", 300);
  SetNumber(r, t, "UploadKilobytes", 4096);
  SetNumber(r, t, "DownloadKilobytes", 18544);
  SetNumber(r, t, "TopUploadCps", 1650);
  SetNumber(r, t, "TopDownloadCps", 3310);
  SetNumber(r, t, "AltGraphics", 0);
  // The serial fields stay zero for a local session; DefaultRemoteNodeRecord fills them together
  // with clearing LocalSession.
  SetNumber(r, t, "ComPortNumber", 0);
  SetNumber(r, t, "BaudRate", 0);
  SetNumber(r, t, "DteRateTens", 0);
  SetNumber(r, t, "CurrentConference", 2);
  SetNumber(r, t, "NodeNumber", node);
  SetNumber(r, t, "TimeLeft", defaults::kTimeLeft);
  SetNumber(r, t, "AnsiEnabled", 1);
  SetNumber(r, t, "UserRecordNumber", 7);
  SetNumber(r, t, "LocalSession", 1);
  return r;
}

records::RecordBytes DefaultRemoteNodeRecord(int node) {
  const records::FieldTable& t = records::kNodeRecordFields;
  records::RecordBytes r = DefaultNodeRecord(node);
  SetNumber(r, t, "LocalSession", 0);
  // Counted from 1 here, while PortNumber in the node configuration is 0 for the same first port.
  SetNumber(r, t, "ComPortNumber", 1);
  SetNumber(r, t, "BaudRate", 28800);
  // This field holds tens of bits per second, 3840 for 38400; BaudRate above holds the full
  // figure.
  SetNumber(r, t, "DteRateTens", 3840);
  return r;
}

records::RecordBytes DefaultNodeConfig() {
  const records::FieldTable& t = records::kNodeConfigFields;
  records::RecordBytes c = records::MakeNodeConfig();
  SetNumber(c, t, "PortNumber", 0);
  SetNumber(c, t, "PortSpeed", 288);
  SetText(c, t, "BoardName", defaults::kBoardName);
  SetText(c, t, "SysopName", defaults::kSysopName);
  const char* const kComputerTypes[] = {"IBM PC", "IBM AT", "Amiga", "Atari ST", "Macintosh"};
  // Sets the elements by their indexed names, ComputerTypeNames[0] to ComputerTypeNames[4]. The
  // temporary string behind c_str() lives until the SetText call has returned.
  for (size_t i = 0; i < sizeof kComputerTypes / sizeof kComputerTypes[0]; ++i)
    SetText(c, t, ("ComputerTypeNames[" + std::to_string(i) + "]").c_str(), kComputerTypes[i]);
  // These are ANSI colour sequences. The hex escape stops at the bracket, which is no hex digit,
  // so each string begins with a single ESC byte.
  SetText(c, t, "ColourString1", "\x1B[0;37m");
  SetText(c, t, "ColourString2", "\x1B[1;34m");
  SetText(c, t, "ColourString3", "\x1B[1;37m");
  SetText(c, t, "ColourString4", "\x1B[0;34m");
  SetText(c, t, "ColourString5", "\x1B[1;33m");
  SetText(c, t, "ColourString6", "\x1B[1;36m");
  SetNumber(c, t, "CommDriver", 1);
  SetText(c, t, "BbsLocation", defaults::kBbsLocation);
  return c;
}

records::RecordBytes MakeConference(const std::string& name, const std::string& path, bool hasMessageBase) {
  const records::FieldTable& t = records::kConferenceFields;
  records::RecordBytes r = records::MakeConferenceRecord();
  SetText(r, t, "ConferenceName", name);
  SetText(r, t, "ConferencePath", path);
  SetNumber(r, t, "HasMessageBase", hasMessageBase ? 1 : 0);
  return r;
}

std::vector<records::RecordBytes> DefaultConferences() {
  return {
      MakeConference("Main Board", "C:\\BBS\\CONF\\MAIN\\", false),
      MakeConference("Programming", "C:\\BBS\\CONF\\PROG\\", true),
      MakeConference("Trading Post", "C:\\BBS\\CONF\\TRADE\\", false),
  };
}

// Both arguments widen to int64_t without loss, so a `callsToday` of 40000 reaches the field as
// 40000 and not as a negative number.
records::RecordBytes MakeBbsDat(int32_t totalCalls, uint16_t callsToday) {
  const records::FieldTable& t = records::kBbsStatsFields;
  records::RecordBytes r = records::MakeBbsStats();
  SetNumber(r, t, "TotalCalls", totalCalls);
  SetNumber(r, t, "CallsToday", callsToday);
  return r;
}

}  // namespace fixtures
