// A door of over 250 KiB for the protected-mode DOS program: it shows the
// sum of its tables and a value run through all its steps, then, for the
// callers the tests name, what the run time does with a run-time error, a
// processor fault (a segment register loaded with a selector the
// descriptor table does not have; the DOS tests only) and a deep call chain; a caller on line is asked for a
// key, which it sees again; then it ends.
#include "big_door.h"

#include "gantry/door.h"

namespace {

void SendHex(const char* label, uint32_t value) {
  char text[24];
  uint16_t n = 0;
  for (const char* p = label; *p; ++p) text[n++] = *p;
  for (int shift = 28; shift >= 0; shift -= 4) text[n++] = "0123456789ABCDEF"[(value >> shift) & 15];
  text[n] = 0;
  SendLiteral(text);
  SendNewLine();
}

bool NameIs(const char* name) {
  TextView user = UserName();
  uint16_t i = 0;
  for (; name[i]; ++i)
    if (i >= user.length || user.chars[i] != name[i]) return false;
  return i == user.length;
}

// 200 calls deep with a kilobyte of locals each: 200 KiB of stack.
__attribute__((noinline)) uint32_t Deep(uint32_t depth) {
  volatile uint8_t frame[1024];
  for (uint32_t i = 0; i < sizeof frame; i += 64) frame[i] = static_cast<uint8_t>(depth + i);
  uint32_t below = depth == 0 ? 0 : Deep(depth - 1);
  return below + frame[depth % 16 * 64];
}

volatile uint32_t divisor = 0;
// Past the end of any descriptor table the program runs with: loading it is
// a general protection fault.
constexpr uint16_t kNoSuchSelector = 0xFFF8;

}  // namespace

void DoorMain() {
  ClearScreen();
  uint32_t sum = 0;
  for (uint32_t i = 0; i < kBigTableWords; ++i) sum += kBigTable[i];
  SendHex("Tables ", sum);
  uint32_t x = 1;
  for (uint32_t i = 0; i < kBigStepCount; ++i) x = kBigSteps[i](x);
  SendHex("Steps ", x);
  if (NameIs("Deep Caller")) SendHex("Deep ", Deep(199));
  if (NameIs("Divide Caller")) SendHex("Quotient ", 1000 / divisor);
  if (NameIs("Fault Caller")) __asm__ __volatile__("movw %w0, %%fs" : : "r"(kNoSuchSelector));
  if (!IsLocalSession()) {
    SendText("Press a key: ");
    int key = GetKeyWithin(30);
    char text[] = "Key ?";
    if (key >= ' ' && key < 127) text[4] = static_cast<char>(key);
    SendLiteral(text);
    SendNewLine();
  }
  SendLine("Goodbye.");
}
