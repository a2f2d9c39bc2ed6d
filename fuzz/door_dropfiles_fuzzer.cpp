// A door's session from the BBS's DOOR32.SYS, DOOR.SYS or DORINFO.DEF, as TakeDropfile
// reads the file's bytes. The input's first byte chooses: a dropfile built
// from the input with known fields (numbers of any size, sign, leading
// zeros and blanks, names of any length, CR LF or LF, a last line with or
// without its end, a Ctrl-Z and anything after it, lines of any length
// past the format's own), or the input's bytes as they are.
//
// The oracle, beyond the sanitizers:
// - a built dropfile is taken, and the session holds its fields: names and
//   texts without their blanks, cut at 30 characters; numbers inside the
//   range of the field they go to (security level 0 to 65535, minutes left
//   -32768 to 32767, node 0 to 255); ANSI for DOOR32.SYS emulation 1 and up,
//   DOOR.SYS GR or DORINFO.DEF graphics 1 and up; local for comm type 0,
//   COM0: or COM0; DORINFO.DEF's first and last name as one, no alias;
// - any bytes: a file taken has at least 11 lines before its Ctrl-Z (12
//   when its fourth line is COM<n> and its fifth has BAUD, else 52 when it
//   starts with COM<n>:); a file refused leaves every byte of the session as
//   it was and gives a reason naming the format.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "kit/base/session_state.h"
#include "kit/base/short_string.h"
#include "kit/session/dropfile_session.h"
#include "kit/session/kit_reset.h"

namespace {

const int64_t kTwoTo40 = int64_t{1} << 40;
const size_t kNameCapacity = 30;
const char kCtrlZ = 26;

std::string Str(TextView text) { return std::string(text.chars, text.length); }

int64_t Clamp(int64_t value, int64_t low, int64_t high) {
  return value < low ? low : (value > high ? high : value);
}

struct Builder {
  FuzzInput& in;
  std::vector<std::string> lines;

  // A number as a BBS may write it: any sign, zeros and blanks around.
  std::string Number(int64_t* value) {
    int64_t magnitude =
        in.Bit() ? in.Range(0, 400) : static_cast<int64_t>(in.Range(0, 0xFFFFFFFFu)) * in.Range(1, 300);
    if (magnitude > kTwoTo40) magnitude = kTwoTo40;
    bool negative = in.Range(0, 3) == 0;
    *value = negative ? -magnitude : magnitude;
    std::string text = std::string(in.Range(0, 2), ' ');
    if (negative)
      text += '-';
    else if (in.Range(0, 5) == 0)
      text += '+';
    text += std::string(in.Range(0, 3) == 0 ? in.Range(0, 12) : 0, '0') + std::to_string(magnitude);
    return text + std::string(in.Range(0, 2), ' ');
  }

  // A text without blanks inside (so cutting it keeps no blank at its end),
  // blanks around; `*bare` the text alone.
  std::string Name(std::string* bare) {
    static const char kChars[] = "ABCXYZabcxyz0189.-'\xE9\x8E\xFF";
    bare->clear();
    for (uint32_t n = in.Range(1, 40); n > 0; --n) bare->push_back(kChars[in.Range(0, sizeof kChars - 2)]);
    return std::string(in.Range(0, 2), ' ') + *bare + std::string(in.Range(0, 2), ' ');
  }

  // Any line: no CR, LF or Ctrl-Z, at most `longest` bytes.
  std::string Filler(uint32_t longest) {
    std::string text;
    for (uint32_t n = in.Range(0, longest); n > 0; --n) {
      char ch = static_cast<char>(in.Byte());
      text.push_back(ch == '\r' || ch == '\n' || ch == kCtrlZ ? 'x' : ch);
    }
    return text;
  }

  std::string File() {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
      text += lines[i];
      if (i + 1 < lines.size() || in.Bit()) text += in.Bit() ? "\n" : "\r\n";
    }
    if (in.Range(0, 3) == 0) {
      text += kCtrlZ;
      for (uint32_t n = in.Range(0, 64); n > 0; --n) text.push_back(static_cast<char>(in.Byte()));
    }
    return text;
  }
};

struct Expected {
  std::string name, alias, location;
  int64_t security, minutes, node;
  bool ansi, local;
};

void CheckSession(const Expected& expected, bool withLocation) {
  FUZZ_CHECK(Str(NodeRecord.UserName()) == expected.name.substr(0, kNameCapacity), "user name \"%s\"",
             Str(NodeRecord.UserName()).c_str());
  FUZZ_CHECK(Str(DropfileAlias) == expected.alias.substr(0, kNameCapacity), "alias \"%s\"",
             Str(DropfileAlias).c_str());
  if (withLocation)
    FUZZ_CHECK(Str(NodeRecord.UserLocation()) == expected.location.substr(0, kNameCapacity), "location");
  FUZZ_CHECK(NodeRecord.SecurityLevel() == Clamp(expected.security, 0, 65535), "security level %d for %lld",
             NodeRecord.SecurityLevel(), static_cast<long long>(expected.security));
  FUZZ_CHECK(MinutesLeft == Clamp(expected.minutes, -32768, 32767), "minutes left %d for %lld", MinutesLeft,
             static_cast<long long>(expected.minutes));
  FUZZ_CHECK(NodeRecord.TimeLeft() == MinutesLeft, "TimeLeft %d, MinutesLeft %d", NodeRecord.TimeLeft(),
             MinutesLeft);
  FUZZ_CHECK(Node == Clamp(expected.node, 0, 255) && NodeRecord.NodeNumber() == Node, "node %d for %lld",
             Node, static_cast<long long>(expected.node));
  FUZZ_CHECK(AnsiOn == expected.ansi && LocalMode == expected.local, "ANSI %d local %d", AnsiOn, LocalMode);
  FUZZ_CHECK(NodeRecordRead && NodeConfigRead && SessionFromDropfile, "the session is not the dropfile's");
}

void BuiltRun(FuzzInput& in) {
  Builder build{in, {}};
  Expected expected{};
  std::string unused;
  int64_t number = 0;
  uint32_t kind = in.Range(0, 2);
  bool doorSys = kind == 0;
  if (kind == 2) {
    // DORINFO.DEF: known by its lines 4 and 5 alone (no name is given).
    build.lines.resize(12);
    for (int line : {1, 2, 3, 6}) build.lines[line - 1] = build.Filler(80);
    uint32_t port = in.Range(0, 9);
    build.lines[3] = std::string(in.Range(0, 1), ' ') + (in.Bit() ? "COM" : "com") + std::to_string(port);
    expected.local = port == 0;
    build.lines[4] = build.Number(&number) + (in.Bit() ? " BAUD,N,8,1" : " baud-R,N,8,1");
    std::string first, last;
    build.lines[6] = build.Name(&first);
    build.lines[7] = in.Range(0, 3) == 0 ? std::string(in.Range(0, 2), ' ') : build.Name(&last);
    expected.name = last.empty() ? first : first + " " + last;
    build.lines[8] = build.Name(&expected.location);
    int64_t graphics = 0;
    build.lines[9] = build.Number(&graphics);
    expected.ansi = graphics >= 1;
    build.lines[10] = build.Number(&expected.security);
    build.lines[11] = build.Number(&expected.minutes);
    if (in.Bit()) build.lines.push_back(in.Bit() ? "-1" : "0");
  } else if (doorSys) {
    build.lines.resize(52);
    for (std::string& line : build.lines) line = build.Filler(80);
    uint32_t port = in.Range(0, 9);
    build.lines[0] = "COM" + std::to_string(port) + ":";
    expected.local = port == 0;
    for (int line : {2, 16, 21, 26, 28, 29, 30, 31, 48, 49, 52})
      build.lines[line - 1] = build.Number(&number);
    build.lines[3] = build.Number(&expected.node);
    build.lines[9] = build.Name(&expected.name);
    build.lines[10] = build.Name(&expected.location);
    build.lines[14] = build.Number(&expected.security);
    build.lines[18] = build.Number(&expected.minutes);
    static const char* const kGraphics[] = {"GR", "gr", " GR ", "NG", "7E", ""};
    uint32_t graphics = in.Range(0, 5);
    build.lines[19] = kGraphics[graphics];
    expected.ansi = graphics < 3;
    build.lines[35] = build.Name(&expected.alias);
  } else {
    build.lines.resize(11);
    uint32_t commType = in.Range(0, 2);
    build.lines[0] = std::string(in.Range(0, 1), ' ') + std::to_string(commType);
    expected.local = commType == 0;
    build.lines[1] = build.Number(&number);
    build.lines[2] = build.Number(&number);
    build.lines[3] = build.Filler(255);
    build.lines[4] = build.Number(&number);
    build.lines[5] = build.Name(&expected.name);
    build.lines[6] = build.Name(&expected.alias);
    build.lines[7] = build.Number(&expected.security);
    build.lines[8] = build.Number(&expected.minutes);
    int64_t emulation = 0;
    build.lines[9] = build.Number(&emulation);
    expected.ansi = emulation >= 1;
    build.lines[10] = build.Number(&expected.node);
  }
  for (uint32_t extra = in.Range(0, 3); extra > 0; --extra) build.lines.push_back(build.Filler(400));
  std::string file = build.File();
  Text reason;
  FUZZ_CHECK(TakeDropfile(file.data(), static_cast<uint16_t>(file.size()), reason), "refused: %s",
             Str(reason).c_str());
  CheckSession(expected, kind != 1);
}

// Line `index` (from 0) before the file's Ctrl-Z, without its CR.
std::string LineOf(const uint8_t* data, size_t end, size_t index) {
  size_t at = 0;
  for (size_t n = 0; n < index && at < end; ++at)
    if (data[at] == '\n') ++n;
  std::string line;
  for (; at < end && data[at] != '\n'; ++at) line.push_back(static_cast<char>(data[at]));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line.substr(0, 255);
}

// Whether lines 4 and 5 may be DORINFO.DEF's port and rate (a line that
// starts with COM, one with BAUD in its first 255 characters).
bool DorinfoLike(const uint8_t* data, size_t size) {
  size_t end = 0;
  while (end < size && data[end] != kCtrlZ) ++end;
  std::string port = LineOf(data, end, 3), rate = LineOf(data, end, 4);
  for (std::string* text : {&port, &rate})
    for (char& ch : *text) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
  size_t com = port.find_first_not_of(' ');
  return com != std::string::npos && port.compare(com, 3, "COM") == 0 &&
         rate.find("BAUD") != std::string::npos;
}

// The lines before the file's Ctrl-Z, counted as a text file's; whether
// the first is plainly "COM<n>:" (DOOR.SYS).
size_t LinesOf(const uint8_t* data, size_t size, bool* comPortFirst) {
  size_t end = 0;
  while (end < size && data[end] != kCtrlZ) ++end;
  size_t lines = 0;
  for (size_t i = 0; i < end; ++i)
    if (data[i] == '\n') ++lines;
  if (end > 0 && data[end - 1] != '\n') ++lines;
  std::string first;
  for (size_t i = 0; i < end && data[i] != '\n'; ++i) first.push_back(static_cast<char>(data[i]));
  if (!first.empty() && first.back() == '\r') first.pop_back();
  *comPortFirst = first.size() >= 5 && first.size() <= 7 && (first[0] | 0x20) == 'c' &&
                  (first[1] | 0x20) == 'o' && (first[2] | 0x20) == 'm' && first.back() == ':' &&
                  first.find_first_not_of("0123456789", 3) == first.size() - 1;
  return lines;
}

void RawRun(const uint8_t* data, size_t size) {
  if (size > 65535) size = 65535;
  for (uint16_t i = 0; i < NodeRecordLayout::kSize; ++i) NodeRecord.Bytes[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> before(NodeRecord.Bytes, NodeRecord.Bytes + NodeRecordLayout::kSize);
  Node = 77;
  MinutesLeft = 1234;
  Text reason;
  bool taken = TakeDropfile(reinterpret_cast<const char*>(data), static_cast<uint16_t>(size), reason);
  bool comPort = false;
  size_t lines = LinesOf(data, size, &comPort);
  bool dorinfo = lines >= 12 && DorinfoLike(data, size);
  if (taken) {
    FUZZ_CHECK(lines >= (dorinfo ? 12u : comPort ? 52u : 11u), "taken with %zu lines", lines);
    FUZZ_CHECK(SessionFromDropfile && NodeRecordRead, "taken, but the session is not the dropfile's");
    return;
  }
  std::string why = Str(reason);
  // A file that may be DORINFO.DEF by its content may also be refused as
  // the format its first line gives, when it is not one.
  bool named = why.rfind("DOOR32.SYS ", 0) == 0 || why.rfind("DOOR.SYS ", 0) == 0;
  FUZZ_CHECK(named || (dorinfo && why.rfind("DORINFO.DEF ", 0) == 0), "reason \"%s\"", why.c_str());
  FUZZ_CHECK(std::memcmp(before.data(), NodeRecord.Bytes, before.size()) == 0,
             "a refused file changed the record");
  FUZZ_CHECK(Node == 77 && MinutesLeft == 1234 && !SessionFromDropfile && !NodeRecordRead,
             "a refused file changed the session");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResetKit();
  if (size > 0 && (data[0] & 1) == 0) {
    RawRun(data + 1, size - 1);
  } else {
    FuzzInput in(data, size);
    in.Byte();
    BuiltRun(in);
  }
  return 0;
}
