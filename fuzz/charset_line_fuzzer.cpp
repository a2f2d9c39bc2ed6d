// The caller's character set on a line (UTF-8 to and from code page 437),
// over a line of the fuzzer's own. A first byte below 80h: the rest is the
// caller's input, raw; otherwise the rest are code page 437 bytes the port
// sends, which then come back from the caller as what the line sent.
//
// The oracle, beyond the sanitizers, from RFC 3629's table of well-formed
// UTF-8 (a decoder of its own here, by byte ranges) and code page 437's
// characters as the screen shows them (Cp437ToUtf8):
// - raw input: the port receives ASCII as it is, each well-formed character
//   as its code page 437 byte (or "?" where there is none), and one "?" for
//   each ill-formed run (a bad lead byte or a sequence cut or out of range,
//   with the continuation bytes that follow it); never another byte;
// - round trip: every byte 20h-FFh the port sends comes back as itself.
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/script_line.h"
#include "platform/host/devices/charset_line.h"
#include "platform/host/devices/line_backend.h"
#include "platform/host/host_screen.h"
#include "platform/host/host_serial.h"

namespace {

using platform::host::IncomingByte;
using platform::host::LineBackEnd;

bool Continuation(uint8_t b) { return b >= 0x80 && b <= 0xBF; }

// The code page 437 byte 80h-FFh whose character has these UTF-8 bytes.
uint8_t HighByteOf(const std::string& utf8) {
  for (int b = 0x80; b <= 0xFF; ++b)
    if (utf8 == platform::host::Cp437ToUtf8(static_cast<uint8_t>(b))) return static_cast<uint8_t>(b);
  return 0;
}

// RFC 3629: the lead byte, how many bytes follow, and the range of the first
// of them.
struct Lead {
  uint8_t low, high, follow, secondLow, secondHigh;
};
const Lead kLeads[] = {
    {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF},
    {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
    {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
};

std::vector<uint8_t> Expected(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out;
  bool absorbing = false;  // after a "?", the continuation bytes that follow go with it
  for (size_t i = 0; i < in.size();) {
    uint8_t b = in[i];
    if (b < 0x80) {
      out.push_back(b);
      absorbing = false;
      ++i;
      continue;
    }
    if (Continuation(b)) {
      if (!absorbing) out.push_back('?');
      absorbing = true;
      ++i;
      continue;
    }
    const Lead* lead = nullptr;
    for (const Lead& l : kLeads)
      if (b >= l.low && b <= l.high) lead = &l;
    size_t n = 1;
    bool whole = lead != nullptr;
    if (whole) {
      for (; n <= lead->follow; ++n) {
        if (i + n >= in.size() || !Continuation(in[i + n]) ||
            (n == 1 && (in[i + 1] < lead->secondLow || in[i + 1] > lead->secondHigh))) {
          whole = false;
          break;
        }
      }
    }
    if (!whole) {
      out.push_back('?');
      absorbing = true;
      ++i;  // the lead; what follows is absorbed when it continues, else read anew
      continue;
    }
    uint8_t high = HighByteOf(std::string(in.begin() + i, in.begin() + i + n));
    out.push_back(high != 0 ? high : '?');
    absorbing = false;
    i += n;
  }
  return out;
}

std::vector<uint8_t> Received(LineBackEnd& line) {
  std::vector<uint8_t> got;
  IncomingByte byte;
  while (line.PeekIncoming(&byte)) {
    got.push_back(byte.value);
    line.DropIncoming();
  }
  return got;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  bool raw = input.Byte() < 0x80;
  std::vector<uint8_t> rest;
  while (!input.Empty()) rest.push_back(input.Byte());
  std::deque<uint8_t> in;
  std::vector<uint8_t> out;
  std::unique_ptr<LineBackEnd> line = platform::host::TranslateCharset(std::make_unique<ScriptLine>(in, out));
  line->SetCharset(platform::host::LineCharset::Utf8);
  if (raw) {
    // An ASCII byte at the end settles a sequence the input leaves open.
    rest.push_back('Z');
    in.assign(rest.begin(), rest.end());
    std::vector<uint8_t> got = Received(*line);
    std::vector<uint8_t> want = Expected(rest);
    FUZZ_CHECK(got == want, "%zu bytes in: %zu delivered, %zu expected", rest.size(), got.size(),
               want.size());
    return 0;
  }
  std::vector<uint8_t> sent;
  for (uint8_t b : rest)
    if (b >= 0x20 && b != 0x7F) sent.push_back(b);
  for (uint8_t b : sent) line->Outgoing(b);
  in.assign(out.begin(), out.end());
  std::vector<uint8_t> back = Received(*line);
  FUZZ_CHECK(back == sent, "%zu bytes sent, %zu came back", sent.size(), back.size());
  return 0;
}
