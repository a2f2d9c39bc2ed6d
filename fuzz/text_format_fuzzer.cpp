// SendFormat's formatter (kit/base/text_format.h) on formats built from the
// input: pieces of plain text, "%%", conversions with any mix of flags,
// widths (past 255 too), precisions, the "l" length and every kind, and
// things that start with "%" but are no conversion ("%q", "%lc", a "%" at
// the end); the arguments come from the input as well.
//
// The oracle, beyond the sanitizers:
// - every conversion's output is what the C library's snprintf makes of
//   the same conversion (with the width cut at 255, and %v as a string of
//   the view's length), never expanded or changed;
// - the format's own text comes out exactly as written ("%%" as "%", a "%"
//   that starts no conversion as it stands), and always before the output
//   of the conversion that follows it;
// - the formatter asks for exactly one argument per conversion, of the
//   conversion's kind, and hands on no piece longer than 255 characters.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "kit/base/text_format.h"

namespace {

struct Expected {
  FormatArgumentKind kind;
  FormatArgument value;
};

struct Run {
  std::vector<Expected> arguments;  // in the order of the conversions
  size_t next = 0;
  // The output as pieces of one side each: false format text, true argument text.
  std::vector<std::pair<bool, std::string>> pieces;
};

void AddPiece(std::vector<std::pair<bool, std::string>>& pieces, bool argument, const std::string& text) {
  if (text.empty()) return;
  if (!pieces.empty() && pieces.back().first == argument) {
    pieces.back().second += text;
  } else {
    pieces.emplace_back(argument, text);
  }
}

FormatArgument NextArgument(FormatArgumentKind kind, void* context) {
  Run& run = *static_cast<Run*>(context);
  FUZZ_CHECK(run.next < run.arguments.size(), "argument %zu asked for, the format has %zu", run.next,
             run.arguments.size());
  const Expected& e = run.arguments[run.next++];
  FUZZ_CHECK(e.kind == kind, "argument %zu asked for as kind %d, the conversion is kind %d", run.next - 1,
             static_cast<int>(kind), static_cast<int>(e.kind));
  return e.value;
}

void Piece(TextView text, void* context, bool argument) {
  FUZZ_CHECK(text.length <= 255, "a piece of %u characters", text.length);
  AddPiece(static_cast<Run*>(context)->pieces, argument, std::string(text.chars, text.length));
}
void FormatText(TextView text, void* context) { Piece(text, context, false); }
void ArgumentText(TextView text, void* context) { Piece(text, context, true); }

std::string Plain(FuzzInput& in) {
  std::string text;
  uint32_t n = in.Range(0, 12);
  for (uint32_t i = 0; i < n; ++i) {
    char ch = static_cast<char>(in.Range(1, 255));
    if (ch != '%') text += ch;
  }
  return text;
}

// 32 bits of the input (Range spans less than the whole 32 bits).
uint32_t Bits32(FuzzInput& in) { return static_cast<uint32_t>(in.Word()) << 16 | in.Word(); }

std::string Number(uint32_t n) { return std::to_string(n); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  Run run;
  std::vector<std::pair<bool, std::string>> expected;
  std::string format;
  // The strings and views handed out stay where they are for the whole run.
  std::vector<std::string> strings;
  strings.reserve(64);

  for (int part = 0; part < 24 && !in.Empty(); ++part) {
    switch (in.Range(0, 3)) {
      case 0: {
        std::string text = Plain(in);
        format += text;
        AddPiece(expected, false, text);
        break;
      }
      case 1:
        format += "%%";
        AddPiece(expected, false, "%");
        break;
      case 2: {
        // Something after a "%" that is no conversion stays as it stands.
        static const char* const kNone[] = {"%q", "%lc", "%ls", "%lv", "%5", "%-", "%.3", "%#x", "%ll"};
        // A space after it, so what follows cannot complete it.
        std::string none = std::string(kNone[in.Range(0, 8)]) + " ";
        format += none;
        AddPiece(expected, false, none);
        break;
      }
      default: {
        static const char kKinds[] = {'d', 'i', 'u', 'x', 'X', 'c', 's', 'v'};
        char kind = kKinds[in.Range(0, 7)];
        bool number = kind != 'c' && kind != 's' && kind != 'v';
        bool isLong = number && in.Bit();
        bool left = in.Bit();
        bool zeros = number && in.Bit();
        bool widthGiven = in.Bit();
        // A width of 0 reads as the "0" flag, which strings do not take.
        uint32_t width = widthGiven ? in.Range(number ? 0 : 1, 400) : 0;
        bool precise = (kind == 's' || kind == 'v') && in.Bit();
        uint32_t precision = precise ? in.Range(0, 300) : 0;
        std::string flags = std::string(left ? "-" : "") + (zeros ? "0" : "");
        std::string conversion = "%" + flags + (widthGiven ? Number(width) : "") +
                                 (precise ? "." + Number(precision) : "") + (isLong ? "l" : "");
        format += conversion + kind;
        // The oracle's own conversion: the width at most 255, a view as a
        // string of its length.
        std::string cut = "%" + flags + (widthGiven ? Number(width > 255 ? 255 : width) : "") +
                          (precise ? "." + Number(precision > 255 ? 255 : precision) : "") +
                          (isLong ? "l" : "");
        Expected e{FormatArgumentKind::kInt, {0, 0, nullptr, TextView{nullptr, 0}}};
        char out[1024];
        switch (kind) {
          case 'd':
          case 'i': {
            if (isLong) {
              e.kind = FormatArgumentKind::kLong;
              e.value.Signed = static_cast<long>((static_cast<uint64_t>(Bits32(in)) << 32) | Bits32(in));
              std::snprintf(out, sizeof out, (cut + kind).c_str(), e.value.Signed);
            } else {
              e.value.Signed = static_cast<int>(Bits32(in));
              std::snprintf(out, sizeof out, (cut + kind).c_str(), static_cast<int>(e.value.Signed));
            }
            break;
          }
          case 'u':
          case 'x':
          case 'X':
            if (isLong) {
              e.kind = FormatArgumentKind::kUnsignedLong;
              e.value.Unsigned =
                  static_cast<unsigned long>((static_cast<uint64_t>(Bits32(in)) << 32) | Bits32(in));
              std::snprintf(out, sizeof out, (cut + kind).c_str(), e.value.Unsigned);
            } else {
              e.kind = FormatArgumentKind::kUnsigned;
              e.value.Unsigned = Bits32(in);
              std::snprintf(out, sizeof out, (cut + kind).c_str(), static_cast<unsigned>(e.value.Unsigned));
            }
            break;
          case 'c':
            e.kind = FormatArgumentKind::kChar;
            // Any byte but NUL, which snprintf's result could not show.
            e.value.Signed = static_cast<int>(in.Range(1, 255));
            std::snprintf(out, sizeof out, (cut + 'c').c_str(), static_cast<int>(e.value.Signed));
            break;
          default: {
            strings.push_back(Plain(in) + Plain(in) + Plain(in));
            const std::string& s = strings.back();
            if (kind == 's') {
              e.kind = FormatArgumentKind::kString;
              e.value.String = s.c_str();
            } else {
              e.kind = FormatArgumentKind::kView;
              e.value.View = TextView{s.data(), static_cast<uint8_t>(s.size())};
            }
            std::snprintf(out, sizeof out, (cut + 's').c_str(), s.c_str());
            break;
          }
        }
        run.arguments.push_back(e);
        AddPiece(expected, true, out);
        break;
      }
    }
  }

  FormatCalls calls = {NextArgument, FormatText, ArgumentText, &run};
  FormatPieces(format.c_str(), calls);
  FUZZ_CHECK(run.next == run.arguments.size(), "%zu arguments taken of %zu", run.next, run.arguments.size());
  FUZZ_CHECK(run.pieces.size() == expected.size(), "%zu pieces, %zu expected", run.pieces.size(),
             expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    FUZZ_CHECK(run.pieces[i] == expected[i], "piece %zu (%s): \"%s\", \"%s\" expected", i,
               expected[i].first ? "argument" : "format", run.pieces[i].second.c_str(),
               expected[i].second.c_str());
  }
  return 0;
}
