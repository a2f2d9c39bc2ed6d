// The door the line benchmarks run (bench/line_bench.cpp): it echoes every
// key, sends a 200 KB ANSI screen for "S" (then "!"), and ends at "Q".
#include "gantry/door.h"

namespace {

const int kScreenBytes = 200 * 1024;

// One line of the screen: a colour, then text, then the line end; 80 bytes.
void SendScreen() {
  char line[81];
  const char kColour[] = "\x1b[1;36m";
  int n = 0;
  for (const char* c = kColour; *c != 0; ++c) line[n++] = *c;
  while (n < 78) {
    line[n] = static_cast<char>('A' + n % 26);
    ++n;
  }
  line[n++] = '\r';
  line[n++] = '\n';
  line[n] = 0;
  for (int sent = 0; sent < kScreenBytes; sent += n) SendText(line);
  SendText("!");
}

}  // namespace

void DoorMain() {
  for (;;) {
    int key = GetKey();
    if (key == 'Q') return;
    if (key == 'S') {
      SendScreen();
      continue;
    }
    char echo[2] = {static_cast<char>(key), 0};
    SendLiteral(echo);
  }
}
