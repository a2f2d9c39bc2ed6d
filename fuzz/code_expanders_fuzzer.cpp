// The pipe colour codes, the @X colour codes and the @-macros, each on its
// own and through SendText in every CodeMode (0 to 5), with ANSI on and off.
// The caller's and the board's fields are filled from the input through the
// records library; CONFER.CFG and BBS.DAT lie in a home directory of the
// fuzzer's own, so the macros that read them find them.
//
// The oracle, beyond the sanitizers:
// - pipe and @X codes: with ANSI off every well-formed code is removed and
//   nothing else changes; with ANSI on the text with the colour sequences
//   taken out is the same (the board's colour texts are empty here);
// - macros: a text made of literal pieces and macros of the caller's text
//   and number fields becomes the pieces with each field's value as it
//   stands (a value is never searched again, so "@" in a value stays), cut
//   at 255 characters only where the whole expansion is longer; in
//   any text, what comes before the first "@" is never changed, and a text
//   without "@" stays as it is;
// - SendText sends the expansions of its CodeMode, pipe codes first, then
//   macros, then @X codes, and any other mode sends the text unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"
#include "kit/base/session_state.h"
#include "kit/base/short_string.h"
#include "kit/comm/driver_table.h"
#include "kit/comm/port_record.h"
#include "kit/console/local_console.h"
#include "kit/output/colour_codes.h"
#include "kit/output/macros.h"
#include "kit/output/output_path.h"
#include "kit/session/node_files.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_screen.h"
#include "tools/records/records.h"

namespace {

std::string sent;  // every byte the kit sent to the port
PortRecord record;

void CapturePutChar(PortRecord*, uint8_t ch) { sent.push_back(static_cast<char>(ch)); }
bool AlwaysReady(PortRecord*) { return true; }
uint8_t CarrierUp(PortRecord*) { return 0xB0; }

std::string homeDir;  // with its closing separator

void MakeHome() {
  homeDir = FuzzTempDir("codes") + "/";
  records::RecordBytes conference = records::MakeConferenceRecord();
  records::SetField(conference, records::kConferenceFields, "ConferenceName", "Main");
  std::vector<uint8_t> conferences;
  for (int i = 0; i < 3; ++i)
    conferences.insert(conferences.end(), conference.bytes.begin(), conference.bytes.end());
  FuzzWriteFile(homeDir + "CONFER.CFG", conferences);
  FuzzWriteFile(homeDir + "BBS.DAT", records::MakeBbsStats().bytes);
}

// The macros whose values the oracle knows: fields of the caller's and the
// board's records, by the records library's names.
struct KnownMacro {
  const char* name;   // between the two "@"
  const char* field;  // in the node record or (board) the node configuration
  bool board;
  bool number;
};
const KnownMacro kKnown[] = {
    {"USERNAME", "UserName", false, false},          {"LOCATION", "UserLocation", false, false},
    {"BOARDNAME", "BoardName", true, false},         {"SYSOP", "SysopName", true, false},
    {"BBSLOCATION", "BbsLocation", true, false},     {"PHONENR", "PhoneNumber", false, false},
    {"LASTTIME", "LastCallTime", false, false},      {"SECLEVELS", "SecurityLevel", false, true},
    {"LASTCONF", "LastConference", false, true},     {"MPOSTED", "MessagesPosted", false, true},
    {"MRECIVED", "MessagesReceived", false, true},   {"UPS", "UploadCount", false, true},
    {"DOWNS", "DownloadCount", false, true},         {"RATIO", "Ratio", false, true},
    {"TIMEDAY", "TimePerDay", false, true},          {"TOPUPCPS", "TopUploadCps", false, true},
    {"TOPDOWNCPS", "TopDownloadCps", false, true},   {"CALLS", "TimesCalled", false, true},
    {"UPK", "UploadKilobytes", false, true},         {"DOWNK", "DownloadKilobytes", false, true},
    {"DOWNBDAY", "DailyDownloadLimit", false, true},
};
const size_t kKnownCount = sizeof kKnown / sizeof kKnown[0];

uint8_t Capacity(const KnownMacro& macro) {
  const records::FieldTable& table = macro.board ? records::kNodeConfigFields : records::kNodeRecordFields;
  size_t index = 0;
  const records::Field* field = records::FindField(table, macro.field, &index);
  FUZZ_CHECK(field != nullptr, "no field %s", macro.field);
  return field->Capacity;
}

std::string FromText(const Text& text) { return std::string(text.chars, text.length); }
Text ToText(const std::string& s) {
  Text text;
  text.Assign(TextView{s.data(), static_cast<uint8_t>(s.size() > 255 ? 255 : s.size())});
  return text;
}

bool Digit(char ch) { return ch >= '0' && ch <= '9'; }
bool HexDigit(char ch) { return Digit(ch) || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f'); }

// The text without its well-formed codes: "|", 0..5, 0..9; "@", X or x, a
// digit, a hexadecimal digit.
std::string WithoutPipeCodes(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '|' && i + 2 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '5' && Digit(s[i + 2])) {
      i += 3;
    } else {
      out.push_back(s[i++]);
    }
  }
  return out;
}
std::string WithoutXCodes(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '@' && i + 3 < s.size() && (s[i + 1] == 'X' || s[i + 1] == 'x') && Digit(s[i + 2]) &&
        HexDigit(s[i + 3])) {
      i += 4;
    } else {
      out.push_back(s[i++]);
    }
  }
  return out;
}
// The text without colour sequences (ESC [ digits and ";" m).
std::string WithoutSequences(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == 27 && i + 1 < s.size() && s[i + 1] == '[') {
      size_t j = i + 2;
      while (j < s.size() && (Digit(s[j]) || s[j] == ';')) ++j;
      if (j < s.size() && s[j] == 'm') {
        i = j + 1;
        continue;
      }
    }
    out.push_back(s[i++]);
  }
  return out;
}

void CheckColourCodes(const std::string& input, void (*expand)(Text&),
                      std::string (*without)(const std::string&), const char* name) {
  Text text = ToText(input);
  expand(text);
  std::string out = FromText(text);
  std::string expected = without(input);
  if (!AnsiOn) {
    FUZZ_CHECK(out == expected, "%s with ANSI off: not the text without its codes", name);
  } else if (out.size() < 255) {
    FUZZ_CHECK(WithoutSequences(out) == expected, "%s: the text around the codes changed", name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (homeDir.empty()) MakeHome();
  FuzzInput in(data, size);
  platform::host::ResetMachine();
  platform::host::ScreenReset();
  platform::host::SetFixedClock(1997, 1, 5, 12, 0, 0, 0);
  ResetSessionState();
  AnsiReset();
  InstallUnsupportedDriver();
  record = PortRecord{};
  record.ErrorHandler = NoErrorHandler;
  ActiveDriver.PutChar = CapturePutChar;
  ActiveDriver.TransmitReady = AlwaysReady;
  ActiveDriver.GetModemStatus = CarrierUp;
  KitPort = &record;
  sent.clear();
  HomeDir.Assign(View(homeDir.c_str()));
  LocalMode = false;
  CarrierCheck = true;
  QuietMode = false;

  uint8_t flags = in.Byte();
  uint8_t codeMode = flags % 6;
  AnsiOn = (flags & 0x08) != 0;
  bool tokens = (flags & 0x10) != 0;

  // The caller's and the board's fields.
  records::RecordBytes caller = records::MakeNodeRecord();
  records::RecordBytes board = records::MakeNodeConfig();
  std::vector<std::string> values(kKnownCount);
  for (size_t i = 0; i < kKnownCount; ++i) {
    const KnownMacro& macro = kKnown[i];
    records::RecordBytes& target = macro.board ? board : caller;
    const records::FieldTable& table = macro.board ? records::kNodeConfigFields : records::kNodeRecordFields;
    if (macro.number) {
      bool wide = std::string(macro.field).find("Kilobytes") != std::string::npos ||
                  std::string(macro.field) == "DailyDownloadLimit";
      long value = wide ? static_cast<int32_t>(in.Word() << 16 | in.Word()) : in.Word();
      values[i] = std::to_string(value);
      FUZZ_CHECK(records::SetField(target, table, macro.field, values[i]), "cannot set %s", macro.field);
    } else {
      uint8_t length = static_cast<uint8_t>(in.Range(0, Capacity(macro)));
      std::string text;
      for (uint8_t n = 0; n < length; ++n) {
        char ch = static_cast<char>(in.Byte());
        text.push_back(ch == 27 ? '[' : ch);
      }
      // Any bytes: written at the field's place as a length and the characters.
      size_t index = 0;
      const records::Field* field = records::FindField(table, macro.field, &index);
      target.bytes[field->Offset] = static_cast<uint8_t>(text.size());
      for (size_t n = 0; n < text.size(); ++n)
        target.bytes[field->Offset + 1 + n] = static_cast<uint8_t>(text[n]);
      values[i] = text;
    }
  }
  for (size_t n = 0; n < sizeof NodeRecord.Bytes && n < caller.bytes.size(); ++n)
    NodeRecord.Bytes[n] = caller.bytes[n];
  for (size_t n = 0; n < sizeof NodeConfig.Bytes && n < board.bytes.size(); ++n)
    NodeConfig.Bytes[n] = board.bytes[n];

  // The text: pieces and known macros, or the rest of the input as it is.
  std::string input, expectedMacros;
  if (tokens) {
    while (!in.Empty() && input.size() < 255) {
      uint8_t pick = in.Byte();
      if (pick % 3 == 0) {
        const size_t which = pick / 3 % kKnownCount;
        input += "@" + std::string(kKnown[which].name) + "@";
        expectedMacros += values[which];
      } else {
        uint8_t length = static_cast<uint8_t>(in.Range(1, 12));
        for (uint8_t n = 0; n < length; ++n) {
          char ch = static_cast<char>(in.Byte());
          if (ch == '@' || ch == 27) ch = '.';
          input.push_back(ch);
          expectedMacros.push_back(ch);
        }
      }
    }
    if (input.size() > 255) return 0;
  } else {
    while (!in.Empty() && input.size() < 255) {
      char ch = static_cast<char>(in.Byte());
      input.push_back(ch == 27 ? '[' : ch);
    }
  }

  CheckColourCodes(input, ExpandPipeCodes, WithoutPipeCodes, "pipe codes");
  CheckColourCodes(input, ExpandXCodes, WithoutXCodes, "@X codes");

  Text macros = ToText(input);
  ExpandMacros(macros);
  std::string expanded = FromText(macros);
  size_t firstAt = input.find('@');
  if (firstAt == std::string::npos) {
    FUZZ_CHECK(expanded == input, "a text without @ changed");
  } else {
    FUZZ_CHECK(expanded.compare(0, firstAt, input, 0, firstAt) == 0, "the text before the first @ changed");
  }
  // Cut at the capacity only where the whole expansion does not fit.
  if (tokens)
    FUZZ_CHECK(expanded == expectedMacros.substr(0, 255), "macros: %zu bytes, %zu expected", expanded.size(),
               expectedMacros.size());

  // The output path in this CodeMode, against the expansions one by one.
  CodeMode = codeMode;
  sent.clear();
  Text composed = ToText(input);
  bool pipe = codeMode == 1 || codeMode == 4, macro = codeMode == 2 || codeMode == 4,
       x = codeMode == 3 || codeMode == 4;
  if (pipe) ExpandPipeCodes(composed);
  if (macro) ExpandMacros(composed);
  if (x) ExpandXCodes(composed);
  std::string expectedSent = sent + FromText(composed);  // a clear-screen macro sends at once
  sent.clear();
  SendText(ToText(input));
  FUZZ_CHECK(sent == expectedSent, "SendText in CodeMode %u sent %zu bytes, %zu expected", codeMode,
             sent.size(), expectedSent.size());

  KitPort = nullptr;
  platform::host::ResetMachine();
  return 0;
}
