// Text sent exactly as it stands, for what callers typed.
#include "gantry/door.h"
#include "kit/output/output_path.h"

namespace {

enum : uint8_t {
  kFirstPrintable = 32,
  kDeleteChar = 127,
};

}  // namespace

void SendLiteral(TextView text) {
  Text safe;
  for (uint8_t i = 0; i < text.length; ++i) {
    uint8_t ch = static_cast<uint8_t>(text.chars[i]);
    // A control character would move the cursor or start a terminal sequence.
    safe.Append((ch < kFirstPrintable || ch == kDeleteChar) ? '?' : static_cast<char>(ch));
  }
  SendTextAsItStands(safe);
}

void SendLiteralBuffer(const char* text) {
  // In pieces of at most 255 characters, the most one text holds.
  const char* rest = text;
  for (;;) {
    uint8_t n = 0;
    while (n < 255 && rest[n] != 0) ++n;
    if (n == 0) return;
    SendLiteral(TextView{rest, n});
    rest += n;
  }
}
