// SENDTEXT: 64 KiB to the caller through SendText, for the DOSBox serial
// benchmark (bench/dos_serial_send.sh). Run for a node with a caller on line,
// it starts like any door (node files, port start-up), sends 1024 lines of 64
// characters and ends. Line k is k in four digits, a space, 57 letters of
// the alphabet starting at letter k mod 26 and wrapping, CR LF, so the peer
// can check every byte.
#include "kit/base/short_string.h"
#include "kit/output/output_path.h"
#include "kit/session/startup.h"
#include "platform/runtime.h"

namespace {

const uint16_t kLines = 1024;
const uint8_t kLetters = 57;

void BuildLine(uint16_t k, ShortString<64>& line) {
  line.Clear();
  line.Append(static_cast<char>('0' + k / 1000 % 10));
  line.Append(static_cast<char>('0' + k / 100 % 10));
  line.Append(static_cast<char>('0' + k / 10 % 10));
  line.Append(static_cast<char>('0' + k % 10));
  line.Append(' ');
  for (uint8_t i = 0; i < kLetters; ++i) line.Append(static_cast<char>('A' + (k + i) % 26));
  line.Append("\r\n");
}

}  // namespace

void ProgramMain() {
  KitInit();
  KitStartup();
  ShortString<64> line;
  for (uint16_t k = 0; k < kLines; ++k) {
    BuildLine(k, line);
    SendText(line);
  }
  platform::Halt(0);
}
