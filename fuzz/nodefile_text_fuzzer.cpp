// The node-file text format of the records library (what gantry-nodefile
// shows and builds), for all four kinds of file.
//
// The oracle, beyond the sanitizers:
// - any bytes of any length, described and parsed back, give the same bytes
//   (every byte no field accounts for goes into a raw line);
// - a quoted text unquotes to itself;
// - a description that parses (the input as text) describes to a text that
//   parses to the same bytes again.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tools/records/records.h"

namespace {

const records::FileKind kKinds[] = {records::FileKind::NodeRecord, records::FileKind::NodeConfig,
                                    records::FileKind::Conferences, records::FileKind::BbsStats};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  records::FileKind kind = kKinds[data[0] % 4];
  bool asText = (data[0] & 4) != 0;
  std::vector<uint8_t> bytes(data + 1, data + size);
  const char* word = records::KindWord(kind);

  if (!asText) {
    // The bytes over a record of zeros, so the fields hold what the input says.
    std::vector<uint8_t> file = records::MakeRecord(records::TableFor(kind)).bytes;
    if ((data[0] & 8) != 0) file.clear();
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (i >= file.size()) file.push_back(0);
      file[i] = bytes[i];
    }
    std::string description = records::Describe(kind, file);
    std::vector<uint8_t> back;
    std::string error;
    FUZZ_CHECK(records::Parse(kind, description, &back, &error), "%s: its own description fails: %s", word,
               error.c_str());
    FUZZ_CHECK(back == file, "%s: %zu bytes described and parsed give %zu bytes, not the same", word,
               file.size(), back.size());
    std::string text(bytes.begin(), bytes.end());
    std::string unquoted;
    FUZZ_CHECK(records::UnquoteText(records::QuoteText(text), &unquoted, &error) && unquoted == text,
               "a quoted text of %zu bytes does not unquote to itself", text.size());
    return 0;
  }

  std::string description(bytes.begin(), bytes.end());
  std::vector<uint8_t> parsed;
  std::string error;
  if (!records::Parse(kind, description, &parsed, &error)) return 0;
  std::string again = records::Describe(kind, parsed);
  std::vector<uint8_t> reparsed;
  FUZZ_CHECK(records::Parse(kind, again, &reparsed, &error), "%s: the description of a parsed text fails: %s",
             word, error.c_str());
  FUZZ_CHECK(reparsed == parsed, "%s: parsed, described and parsed again differs", word);
  return 0;
}
