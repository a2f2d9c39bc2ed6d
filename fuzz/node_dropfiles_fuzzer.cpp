// The node readers with both dropfile writers: a converter run in this
// process (the host run time, a home directory and a door directory of the
// fuzzer's own, -N<n> -L) on PCEDOOR.DA<n> and EXPRESS.CF<n> built by the
// records library and then damaged where the input says (any byte, any
// length byte, a file cut short or grown), for DOOR.SYS or DORINFO.DEF.
//
// The oracle, beyond the sanitizers:
// - the run ends with exit code 0; a dropfile left behind has exactly 52
//   (DOOR.SYS) or 12 (DORINFO.DEF) lines, each ended by CR LF, with no CR,
//   LF or Ctrl-Z inside a line; with both node files whole it is there;
// - its lines hold the fields as the BBS files have them (text fields cut
//   at their capacity, CR, LF and Ctrl-Z as spaces) and the fixed values;
// - a file cut short reads as far as it goes (the rest of the image zero);
// - PCEDOOR.DA<n> is 1704 bytes after the write-back, and EXPRESS.CF<n> at
//   least 15211, keeping every byte after its first 15211.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"
#include "kit/session/kit_reset.h"
#include "platform/host/host_files.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_runtime.h"
#include "platform/host/host_screen.h"
#include "platform/runtime.h"
#include "programs/dropinfo/dropinfo_run.h"
#include "programs/dropshim/dropshim_run.h"
#include "tools/records/records.h"

namespace {

const size_t kRecordSize = 1704;
const size_t kConfigSize = 15211;

std::string homeDir, doorDir;

const records::Field& FieldOf(const records::FieldTable& table, const char* name) {
  size_t index = 0;
  const records::Field* field = records::FindField(table, name, &index);
  FUZZ_CHECK(field != nullptr, "no field %s", name);
  return *field;
}

// A text field as a dropfile line shows it.
std::string TextLine(const records::RecordBytes& bytes, const records::FieldTable& table, const char* name) {
  FieldOf(table, name);
  std::string text = records::GetText(bytes, table, name);
  for (char& ch : text)
    if (ch == '\r' || ch == '\n' || ch == 26) ch = ' ';
  return text;
}

std::string NumberLine(const records::RecordBytes& bytes, const records::FieldTable& table,
                       const char* name) {
  records::FieldType type = FieldOf(table, name).Type;
  FUZZ_CHECK(type == records::FieldType::U8 || type == records::FieldType::U16 ||
                 type == records::FieldType::S16 || type == records::FieldType::S32,
             "%s is no number", name);
  return std::to_string(records::GetNumber(bytes, table, name));
}

std::vector<std::string> Lines(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char ch = static_cast<char>(bytes[i]);
    if (ch == '\r') {
      FUZZ_CHECK(i + 1 < bytes.size() && bytes[i + 1] == '\n', "a CR without LF in line %zu",
                 lines.size() + 1);
      lines.push_back(line);
      line.clear();
      ++i;
      continue;
    }
    FUZZ_CHECK(ch != '\n' && ch != 26, "%s inside line %zu", ch == '\n' ? "LF" : "Ctrl-Z", lines.size() + 1);
    line.push_back(ch);
  }
  FUZZ_CHECK(line.empty(), "text after the last line end");
  return lines;
}

void Damage(FuzzInput& in, std::vector<uint8_t>& bytes) {
  uint32_t count = in.Range(0, 48);
  for (uint32_t i = 0; i < count; ++i) {
    // Most damage where the interpreted fields lie, at the start.
    uint32_t offset = in.Bit() ? in.Range(0, 255) : in.Range(0, static_cast<uint32_t>(bytes.size() - 1));
    if (offset < bytes.size()) bytes[offset] = in.Byte();
  }
}

#define LINE_IS(n, expected)                                                                         \
  FUZZ_CHECK(lines[(n)-1] == (expected), "line %d is \"%s\", not \"%s\"", (n), lines[(n)-1].c_str(), \
             std::string(expected).c_str())

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (homeDir.empty()) {
    homeDir = FuzzTempDir("home");
    doorDir = FuzzTempDir("door");
    FUZZ_CHECK(chdir(doorDir.c_str()) == 0, "cannot enter %s", doorDir.c_str());
  }
  FuzzInput in(data, size);
  uint8_t flags = in.Byte();
  bool doorSys = (flags & 1) != 0;
  uint8_t node = static_cast<uint8_t>(in.Range(0, 9));

  records::RecordBytes caller = records::MakeNodeRecord();
  records::SetField(caller, records::kNodeRecordFields, "UserName", "Ann Example");
  records::SetField(caller, records::kNodeRecordFields, "UserLocation", "Phoenix, AZ");
  records::SetField(caller, records::kNodeRecordFields, "LastCallDate", "01/05/97");
  records::SetField(caller, records::kNodeRecordFields, "TimeLeft", "45");
  records::SetField(caller, records::kNodeRecordFields, "LocalSession", "1");
  records::RecordBytes board = records::MakeNodeConfig();
  records::SetField(board, records::kNodeConfigFields, "BoardName", "Example Board");
  records::SetField(board, records::kNodeConfigFields, "SysopName", "Sam Sysop");
  std::vector<uint8_t> record = caller.bytes, config = board.bytes;
  Damage(in, record);
  Damage(in, config);
  if (flags & 2) record.resize(in.Range(0, kRecordSize + 64));
  if (flags & 4) config.resize(in.Range(kConfigSize - 64, kConfigSize + 64));
  bool whole = record.size() >= kRecordSize && config.size() >= kConfigSize;

  std::string digit(1, static_cast<char>('0' + node));
  std::string recordPath = homeDir + "/PCEDOOR.DA" + digit, configPath = homeDir + "/EXPRESS.CF" + digit;
  FuzzWriteFile(recordPath, record);
  FuzzWriteFile(configPath, config);
  const char* dropfile = doorSys ? "DOOR.SYS" : "DORINFO.DEF";
  std::remove(dropfile);

  platform::host::ResetMachine();
  platform::host::ScreenReset();
  platform::host::SetFixedClock(1997, 1, 5, 21, 30, 0, 0);
  ResetKit();
  std::string nodeSwitch = "-N" + digit;
  const char* argv[] = {"C:\\DOORS\\DROPSHIM.EXE", nodeSwitch.c_str(), "-L", nullptr};
  std::string home = "PCEXPRESS=" + homeDir;
  const char* envp[] = {home.c_str(), nullptr};
  int code = platform::host::RunProgram(doorSys ? RunDropshim : RunDropinfo, 3, argv, envp);
  platform::host::CloseAllHostFiles();
  FUZZ_CHECK(code == 0, "exit code %d", code);

  // The kit reads a short file as far as it goes: the rest of the image is zero.
  records::RecordBytes seenRecord{record}, seenConfig{config};
  seenRecord.bytes.resize(kRecordSize);
  seenConfig.bytes.resize(kConfigSize);
  std::vector<uint8_t> written;
  bool there = records::ReadFile(dropfile, &written);
  if (whole) FUZZ_CHECK(there, "no %s with both node files whole", dropfile);
  if (there) {
    std::vector<std::string> lines = Lines(written);
    FUZZ_CHECK(lines.size() == (doorSys ? 52u : 12u), "%s has %zu lines", dropfile, lines.size());
    const records::FieldTable& n = records::kNodeRecordFields;
    const records::FieldTable& c = records::kNodeConfigFields;
    if (doorSys) {
      LINE_IS(1, "COM0:");
      LINE_IS(3, "8");
      LINE_IS(6, "Y");
      LINE_IS(7, "N");
      LINE_IS(8, "N");
      LINE_IS(9, "Y");
      LINE_IS(10, TextLine(seenRecord, n, "UserName"));
      LINE_IS(11, TextLine(seenRecord, n, "UserLocation"));
      LINE_IS(12, TextLine(seenRecord, n, "PhoneNumber"));
      LINE_IS(13, TextLine(seenRecord, n, "PhoneNumber"));
      LINE_IS(14, TextLine(seenRecord, n, "UserPassword"));
      LINE_IS(15, NumberLine(seenRecord, n, "SecurityLevel"));
      LINE_IS(16, NumberLine(seenRecord, n, "TimesCalled"));
      LINE_IS(22, "N");
      LINE_IS(23, "");
      LINE_IS(24, "");
      LINE_IS(26, NumberLine(seenRecord, n, "UserRecordNumber"));
      LINE_IS(27, "Z");
      LINE_IS(28, NumberLine(seenRecord, n, "UploadCount"));
      LINE_IS(29, NumberLine(seenRecord, n, "DownloadCount"));
      LINE_IS(33, homeDir + "\\");
      LINE_IS(35, TextLine(seenConfig, c, "SysopName"));
      LINE_IS(36, TextLine(seenRecord, n, "UserName"));
      static const char* const kFixed[] = {"03:00", "Y", "N", "Y", "7", "0"};
      for (int i = 0; i < 6; ++i) LINE_IS(37 + i, kFixed[i]);
      LINE_IS(46, "32768");
      LINE_IS(48, NumberLine(seenRecord, n, "UploadKilobytes"));
      LINE_IS(49, NumberLine(seenRecord, n, "DownloadKilobytes"));
      LINE_IS(50, "User");
      LINE_IS(51, "0");
      LINE_IS(52, NumberLine(seenRecord, n, "MessagesPosted"));
    } else {
      LINE_IS(1, TextLine(seenConfig, c, "BoardName"));
      LINE_IS(2, TextLine(seenConfig, c, "SysopName"));
      LINE_IS(3, "Sysop");
      LINE_IS(4, "COM0");
      LINE_IS(5, "0 BAUD-R,N,8,1");
      LINE_IS(6, "0");
      LINE_IS(7, TextLine(seenRecord, n, "UserName"));
      LINE_IS(8, "User");
      LINE_IS(9, TextLine(seenRecord, n, "UserLocation"));
      LINE_IS(11, NumberLine(seenRecord, n, "SecurityLevel"));
    }
  }

  // The write-back: the record at its size, the configuration's tail kept.
  std::vector<uint8_t> recordAfter, configAfter;
  FUZZ_CHECK(records::ReadFile(recordPath, &recordAfter) && records::ReadFile(configPath, &configAfter),
             "a node file is gone");
  FUZZ_CHECK(recordAfter.size() == kRecordSize, "PCEDOOR.DA%u is %zu bytes after the write-back", node,
             recordAfter.size());
  size_t configSize = config.size() > kConfigSize ? config.size() : kConfigSize;
  FUZZ_CHECK(configAfter.size() == configSize, "EXPRESS.CF%u is %zu bytes after the write-back, was %zu",
             node, configAfter.size(), config.size());
  for (size_t i = kConfigSize; i < config.size(); ++i)
    FUZZ_CHECK(configAfter[i] == config[i], "EXPRESS.CF%u byte %zu changed", node, i);
  platform::host::ResetMachine();
  return 0;
}
