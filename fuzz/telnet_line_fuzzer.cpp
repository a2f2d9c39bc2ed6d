// The telnet line between a caller and the program's port, over a line of
// the fuzzer's own that delivers the caller's bytes in chunks of any size
// and keeps what the telnet line sends. The input is a run of steps: the
// caller sends a piece (keys, Enter as CR NUL or CR LF, 0xFF doubled,
// negotiation of any verb and option, subnegotiations with IAC IAC inside,
// other commands, an IAC SE out of place) cut into chunks anywhere, or the
// program sends bytes. A first byte of 0 feeds the input raw instead.
//
// The oracle, beyond the sanitizers, from the protocol (RFC 854, 856, 857,
// 858, 1143) and what the line offers:
// - the port receives exactly the caller's keys: IAC IAC as one 0xFF, and
//   the NUL or LF after a CR dropped unless the caller sends in BINARY;
// - the caller receives exactly the program's bytes (IAC IAC for 0xFF), a
//   CR followed by NUL unless LF follows when this side's BINARY was
//   refused;
// - everything else the line sends is IAC WILL/WONT/DO/DONT and an option;
//   it agrees only to BINARY, ECHO and SUPPRESS-GO-AHEAD on its side and
//   BINARY and SUPPRESS-GO-AHEAD on the caller's, never answers more often
//   than it was asked (plus its five offers), and refuses every request
//   for another option each time it comes;
// - raw input: the queue stays bounded and the answers no more than the
//   offers and one per three bytes.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/script_line.h"
#include "platform/host/devices/line_backend.h"
#include "platform/host/devices/telnet_line.h"

namespace {

using platform::host::IncomingByte;
using platform::host::LineBackEnd;

const uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kBreak = 243,
              kSe = 240;
const uint8_t kBinary = 0, kEcho = 1, kSga = 3;
const uint8_t kCr = 13, kLf = 10, kNul = 0;
const int kOffers = 5;

// What the caller's side tells of an option: asked by the line, then on or
// off as the caller's answers say.
enum class Known : uint8_t { Asked, On, Off };

bool LineMayHave(uint8_t option) { return option == kBinary || option == kEcho || option == kSga; }
bool CallerMayHave(uint8_t option) { return option == kBinary || option == kSga; }

struct Run {
  FuzzInput& in;
  std::deque<uint8_t> wire;   // the caller's bytes not yet taken by the line
  std::vector<uint8_t> sent;  // everything the line sent the caller
  std::unique_ptr<LineBackEnd> line;

  std::string keys;                   // what the port must receive
  std::string received;               // what it did
  std::string programBytes;           // what the program sent, as the caller must see it
  Known callerBinary = Known::Asked;  // the caller sends in BINARY
  Known lineBinary = Known::Asked;    // the line sends in BINARY
  bool keyAfterCr = false;            // the caller's last data byte was a CR
  bool programCrOpen = false;         // the program's last byte was a CR that needs its NUL
  long requests = 0;                  // WILL, WONT, DO and DONT the caller sent
  long refusalsDue[2][256] = {};      // [0] WONT for DO, [1] DONT for WILL, per option

  explicit Run(FuzzInput& input) : in(input) {
    line = platform::host::SpeakTelnet(std::make_unique<ScriptLine>(wire, sent));
  }

  void Key(uint8_t key, std::vector<uint8_t>& piece) {
    piece.push_back(key);
    if (key == kIac) piece.push_back(kIac);
    bool dropped = keyAfterCr && callerBinary != Known::On && (key == kNul || key == kLf);
    if (!dropped) keys.push_back(static_cast<char>(key));
    keyAfterCr = key == kCr;
  }

  void Negotiation(std::vector<uint8_t>& piece) {
    const uint8_t verbs[] = {kWill, kWont, kDo, kDont};
    uint8_t verb = verbs[in.Range(0, 3)];
    uint8_t option = static_cast<uint8_t>(in.Bit() ? in.Range(0, 5) : in.Byte());
    piece.insert(piece.end(), {kIac, verb, option});
    ++requests;
    if (option == kBinary && (verb == kWill || verb == kWont))
      callerBinary = verb == kWill ? Known::On : Known::Off;
    if (option == kBinary && (verb == kDo || verb == kDont))
      lineBinary = verb == kDo ? Known::On : Known::Off;
    if (verb == kDo && !LineMayHave(option)) ++refusalsDue[0][option];
    if (verb == kWill && !CallerMayHave(option)) ++refusalsDue[1][option];
  }

  // The caller sends a piece of several items, cut into chunks anywhere.
  void CallerSends() {
    std::vector<uint8_t> piece;
    for (uint32_t items = in.Range(1, 8); items > 0 && !in.Empty(); --items) {
      switch (in.Range(0, 7)) {
        case 0:
          Negotiation(piece);
          break;
        case 1: {  // a subnegotiation, its data with IAC doubled
          piece.insert(piece.end(), {kIac, kSb, static_cast<uint8_t>(in.Range(0, 254))});
          for (uint32_t n = in.Range(0, 12); n > 0; --n) {
            uint8_t byte = in.Byte();
            piece.push_back(byte);
            if (byte == kIac) piece.push_back(kIac);
          }
          piece.insert(piece.end(), {kIac, kSe});
          break;
        }
        case 2:  // a command without an option: NOP to GA, and SE out of place
        {
          uint8_t command = static_cast<uint8_t>(in.Range(kSe, 249));
          if (command != kBreak) piece.insert(piece.end(), {kIac, command});  // BREAK arrives as a break
          break;
        }
        case 3:  // Enter as the caller's side sends it
          Key(kCr, piece);
          if (callerBinary != Known::On) Key(in.Bit() ? kNul : kLf, piece);
          break;
        default:
          for (uint32_t n = in.Range(1, 6); n > 0; --n) Key(in.Byte(), piece);
      }
    }
    for (size_t at = 0; at < piece.size();) {
      size_t chunk = in.Range(1, 16);
      if (chunk > piece.size() - at) chunk = piece.size() - at;
      wire.insert(wire.end(), piece.begin() + at, piece.begin() + at + chunk);
      at += chunk;
      size_t sentBefore = sent.size();
      TakeAll();
      // All the line sends while it takes the caller's bytes is its answers,
      // and an answer goes only after the NUL of a CR that waits for one.
      if (programCrOpen && sent.size() > sentBefore) {
        programBytes.push_back(static_cast<char>(kNul));
        programCrOpen = false;
      }
    }
  }

  void TakeAll() {
    IncomingByte byte;
    while (line->PeekIncoming(&byte)) {
      FUZZ_CHECK(!byte.isBreak, "a break the caller never sent");
      received.push_back(static_cast<char>(byte.value));
      line->DropIncoming();
    }
  }

  void ProgramSends() {
    for (uint32_t n = in.Range(1, 8); n > 0; --n) {
      uint8_t byte = in.Bit() ? static_cast<uint8_t>(in.Bit() ? kCr : kLf) : in.Byte();
      if (programCrOpen && byte != kLf) programBytes.push_back(static_cast<char>(kNul));
      programBytes.push_back(static_cast<char>(byte));
      programCrOpen = byte == kCr && lineBinary == Known::Off;
      line->Outgoing(byte);
    }
  }

  // What the line sent, split into data and negotiation, each checked.
  void CheckSent() {
    std::string data;
    long answers = 0;
    long refusals[2][256] = {};
    for (size_t at = 0; at < sent.size(); ++at) {
      if (sent[at] != kIac) {
        data.push_back(static_cast<char>(sent[at]));
        continue;
      }
      FUZZ_CHECK(at + 1 < sent.size(), "a lone IAC at the end of what was sent");
      uint8_t verb = sent[++at];
      if (verb == kIac) {
        data.push_back(static_cast<char>(kIac));
        continue;
      }
      FUZZ_CHECK(verb >= kWill && at + 1 < sent.size(), "IAC %u sent, not a negotiation", verb);
      uint8_t option = sent[++at];
      ++answers;
      FUZZ_CHECK(verb != kWill || LineMayHave(option), "WILL %u sent", option);
      FUZZ_CHECK(verb != kDo || CallerMayHave(option), "DO %u sent", option);
      if (verb == kWont && !LineMayHave(option)) ++refusals[0][option];
      if (verb == kDont && !CallerMayHave(option)) ++refusals[1][option];
    }
    FUZZ_CHECK(answers <= kOffers + requests, "%ld negotiations sent for %ld requests", answers, requests);
    for (int side = 0; side < 2; ++side)
      for (int option = 0; option < 256; ++option)
        FUZZ_CHECK(refusals[side][option] == refusalsDue[side][option],
                   "option %d refused %ld times, asked %ld", option, refusals[side][option],
                   refusalsDue[side][option]);
    FUZZ_CHECK(data == programBytes, "the caller got %zu data bytes in place of %zu", data.size(),
               programBytes.size());
  }
};

void RawRun(FuzzInput& in, size_t size) {
  std::deque<uint8_t> wire;
  std::vector<uint8_t> sent;
  std::unique_ptr<LineBackEnd> line = platform::host::SpeakTelnet(std::make_unique<ScriptLine>(wire, sent));
  size_t fed = 0;
  while (!in.Empty()) {
    for (uint32_t n = in.Range(1, 64); n > 0 && !in.Empty(); --n, ++fed) wire.push_back(in.Byte());
    IncomingByte byte;
    while (line->PeekIncoming(&byte)) line->DropIncoming();
    FUZZ_CHECK(wire.empty(), "%zu bytes left untaken", wire.size());
  }
  FUZZ_CHECK(sent.size() <= 3 * kOffers + fed, "%zu bytes sent for %zu taken of %zu", sent.size(), fed, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  if (size > 0 && data[0] == 0) {
    in.Byte();
    RawRun(in, size);
    return 0;
  }
  Run run(in);
  while (!in.Empty()) {
    if (in.Range(0, 3) == 0)
      run.ProgramSends();
    else
      run.CallerSends();
  }
  FUZZ_CHECK(run.received == run.keys, "the port received %zu bytes, the caller typed %zu",
             run.received.size(), run.keys.size());
  run.line.reset();  // the line's last NUL, if a CR waits for one
  if (run.programCrOpen) run.programBytes.push_back(static_cast<char>(kNul));
  run.CheckSent();
  return 0;
}
