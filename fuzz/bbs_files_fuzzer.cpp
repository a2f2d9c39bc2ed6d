// The board's own files: CONFER.CFG (one 718-byte record per conference)
// read by ReadConference, and BBS.DAT (the call counts) read by the
// @TOTALSCALLS@ and @TODAYCALLS@ macros. Both files are built by the records
// library, damaged and cut where the input says, and read inside the host
// run time (a file too short ends the program with a run-time error).
//
// The oracle, beyond the sanitizers:
// - conference n (0 and 1 the first record) gives the file's record n
//   byte for byte, its message-base path the stored path plus "MSGBASE\"
//   (cut at 79 characters) or "NODIR" when the path is empty or the record
//   has no message base; past conference 200 an empty record and "NODIR";
// - a record the file does not hold whole ends the run with run-time error
//   100 (the exit code) before anything else happens; so does a BBS.DAT
//   shorter than its record, and a missing one with 103;
// - the macros give the two counts as the file holds them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"
#include "kit/base/session_state.h"
#include "kit/base/short_string.h"
#include "kit/console/local_console.h"
#include "kit/output/conference.h"
#include "kit/output/macros.h"
#include "platform/host/host_files.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_runtime.h"
#include "platform/host/host_screen.h"
#include "platform/runtime.h"
#include "tools/records/records.h"

namespace {

const size_t kConferenceSize = 718;
const size_t kStatsSize = 131;

std::string homeDir;  // host path, no closing separator

uint8_t conference;
bool readConference, expandedMacros;
std::vector<uint8_t> recordSeen;
std::string pathSeen, macrosSeen;

void ReadBoth() {
  // Nothing here may own memory: a run-time error leaves by the exit chain.
  ReadConference(conference);
  readConference = true;
  recordSeen.assign(ConferenceRecord.Bytes, ConferenceRecord.Bytes + kConferenceSize);
  pathSeen.assign(MessageBasePath.chars, MessageBasePath.length);
  Text text;
  text.Assign("@TOTALSCALLS@ @TODAYCALLS@");
  ExpandMacros(text);
  macrosSeen.assign(text.chars, text.length);
  expandedMacros = true;
  platform::Halt(0);
}

size_t OffsetOf(const records::FieldTable& table, const char* name) {
  size_t index = 0;
  const records::Field* field = records::FindField(table, name, &index);
  FUZZ_CHECK(field != nullptr, "no field %s", name);
  return field->Offset;
}

// A number field of BBS.DAT as the file holds it.
int64_t StatsNumber(const std::vector<uint8_t>& bbsDat, const char* name) {
  OffsetOf(records::kBbsStatsFields, name);
  return records::GetNumber(records::RecordBytes{bbsDat}, records::kBbsStatsFields, name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (homeDir.empty()) homeDir = FuzzTempDir("bbs");
  FuzzInput in(data, size);
  uint8_t flags = in.Byte();
  conference = in.Byte();
  // CONFER.CFG: conferences with names and paths, then damage, then a length.
  uint32_t records = in.Range(0, 210);
  std::vector<uint8_t> confer;
  for (uint32_t i = 0; i < records; ++i) {
    records::RecordBytes record = records::MakeConferenceRecord();
    std::string name = "Conf " + std::to_string(i + 1);
    std::string path = i % 3 == 0 ? "" : "C:\\PCB\\CONF" + std::to_string(i + 1) + "\\";
    records::SetField(record, records::kConferenceFields, "ConferenceName", name);
    records::SetField(record, records::kConferenceFields, "ConferencePath", path);
    records::SetField(record, records::kConferenceFields, "HasMessageBase", i % 2 == 0 ? "1" : "0");
    confer.insert(confer.end(), record.bytes.begin(), record.bytes.end());
  }
  uint32_t damage = in.Range(0, 32);
  for (uint32_t i = 0; i < damage && !confer.empty(); ++i) {
    // Near the chosen conference's record, where it matters.
    size_t base = (conference > 1 ? conference - 1u : 0u) * kConferenceSize;
    size_t offset = base + in.Range(0, kConferenceSize - 1);
    uint8_t value = in.Byte();
    if (offset < confer.size()) confer[offset] = value;
  }
  if (flags & 1) confer.resize(in.Range(0, static_cast<uint32_t>(confer.size() + 800)));
  // BBS.DAT: the counts, then a length, or none at all.
  records::RecordBytes stats = records::MakeBbsStats();
  std::vector<uint8_t> bbsDat = stats.bytes;
  for (size_t i = 0; i < bbsDat.size() && i < 24; ++i) bbsDat[i] = in.Byte();
  bool statsThere = (flags & 4) == 0;
  if (flags & 2) bbsDat.resize(in.Range(0, kStatsSize + 20));

  FuzzWriteFile(homeDir + "/CONFER.CFG", confer);
  std::remove((homeDir + "/BBS.DAT").c_str());
  if (statsThere) FuzzWriteFile(homeDir + "/BBS.DAT", bbsDat);

  platform::host::ResetMachine();
  platform::host::ScreenReset();
  platform::host::SetFixedClock(1997, 1, 5, 12, 0, 0, 0);
  ResetSessionState();
  ConsoleReset();
  readConference = expandedMacros = false;
  std::string home = homeDir + "\\";
  HomeDir.Assign(TextView{home.data(), static_cast<uint8_t>(home.size())});
  const char* argv[] = {"C:\\DOORS\\DROPSHIM.EXE", nullptr};
  const char* envp[] = {nullptr};
  int code = platform::host::RunProgram(ReadBoth, 1, argv, envp);
  platform::host::CloseAllHostFiles();
  size_t index = conference > 1 ? conference - 1u : 0u;
  bool recordWhole = conference > 200 || (index + 1) * kConferenceSize <= confer.size();
  bool statsWhole = statsThere && bbsDat.size() >= kStatsSize;
  int expectedCode = !recordWhole ? 100 : !statsThere ? 103 : !statsWhole ? 100 : 0;
  FUZZ_CHECK(code == expectedCode, "exit code %d, not %d", code, expectedCode);

  FUZZ_CHECK(readConference == recordWhole, "conference %u of a %zu-byte CONFER.CFG: %s", conference,
             confer.size(), readConference ? "read" : "stopped the run");
  if (!readConference) return 0;
  std::vector<uint8_t> expected(kConferenceSize, 0);
  if (conference <= 200)
    expected.assign(confer.begin() + index * kConferenceSize, confer.begin() + (index + 1) * kConferenceSize);
  FUZZ_CHECK(recordSeen == expected, "conference %u: not the file's record", conference);
  // The path field: a length (cut at 255) and the characters; the flag after it.
  size_t pathAt = OffsetOf(records::kConferenceFields, "ConferencePath");
  size_t pathLength = expected[pathAt];
  bool hasBase = expected[OffsetOf(records::kConferenceFields, "HasMessageBase")] != 0;
  std::string expectedPath = "NODIR";
  if (conference <= 200 && pathLength > 0 && hasBase)
    expectedPath =
        (std::string(expected.begin() + pathAt + 1, expected.begin() + pathAt + 1 + pathLength) + "MSGBASE\\")
            .substr(0, 79);
  FUZZ_CHECK(pathSeen == expectedPath, "conference %u: message-base path \"%s\", not \"%s\"", conference,
             pathSeen.c_str(), expectedPath.c_str());

  FUZZ_CHECK(expandedMacros == statsWhole, "a %s BBS.DAT of %zu bytes %s", statsThere ? "present" : "missing",
             bbsDat.size(), expandedMacros ? "was read" : "stopped the run");
  if (expandedMacros) {
    std::string expectedMacros = std::to_string(StatsNumber(bbsDat, "TotalCalls")) + " " +
                                 std::to_string(StatsNumber(bbsDat, "CallsToday"));
    FUZZ_CHECK(macrosSeen == expectedMacros, "the counts read \"%s\", not \"%s\"", macrosSeen.c_str(),
               expectedMacros.c_str());
  }
  platform::host::ResetMachine();
  return 0;
}
