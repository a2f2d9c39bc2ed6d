// The BIOS keyboard. Keys come first from the queue that tests fill
// (PushKeys), then from the host's terminal while a session runs on one.
// With neither, ReadKey answers Enter at once (see host_screen.h).
#include <deque>

#include "platform/host/host_screen.h"
#include "platform/host/screen_renderer.h"
#include "platform/host/terminal_keys.h"
#include "platform/host/terminal_mode.h"
#include "platform/screen.h"

namespace platform {
namespace host {
namespace {

constexpr uint8_t kEnter = 13;
// How long the rest of an escape sequence may take to arrive before a lone
// ESC counts as the Escape key.
constexpr int kSequenceGapMs = 30;

struct KeyboardState {
  std::deque<uint8_t> injected;
  std::deque<uint8_t> typed;      // decoded from the terminal
  std::deque<uint8_t> undecoded;  // terminal bytes of an unfinished sequence
};
KeyboardState keyboard;

void Decode(bool complete) {
  std::vector<uint8_t> bytes(keyboard.undecoded.begin(), keyboard.undecoded.end());
  size_t used = DecodeTerminalKeys(bytes.data(), bytes.size(), complete, keyboard.typed);
  keyboard.undecoded.erase(keyboard.undecoded.begin(), keyboard.undecoded.begin() + static_cast<long>(used));
}

// Takes in what the terminal has, waiting up to `timeoutMs` for the first
// byte. Returns false when the terminal is gone.
bool PollTerminal(int timeoutMs) {
  uint8_t buffer[256];
  long n = ReadTerminalBytes(buffer, sizeof buffer, timeoutMs);
  if (n < 0) return false;
  keyboard.undecoded.insert(keyboard.undecoded.end(), buffer, buffer + n);
  Decode(false);
  while (!keyboard.undecoded.empty()) {
    n = ReadTerminalBytes(buffer, sizeof buffer, kSequenceGapMs);
    if (n <= 0) {
      Decode(true);
      break;
    }
    keyboard.undecoded.insert(keyboard.undecoded.end(), buffer, buffer + n);
    Decode(false);
  }
  return true;
}

uint8_t TakeKey() {
  std::deque<uint8_t>& from = keyboard.injected.empty() ? keyboard.typed : keyboard.injected;
  uint8_t key = from.front();
  from.pop_front();
  return key;
}

}  // namespace

void PushKeys(const std::vector<uint8_t>& keys) {
  keyboard.injected.insert(keyboard.injected.end(), keys.begin(), keys.end());
}

void ClearKeys() {
  keyboard.injected.clear();
  keyboard.typed.clear();
  keyboard.undecoded.clear();
}

}  // namespace host

bool KeyPressed() {
  if (!host::keyboard.injected.empty() || !host::keyboard.typed.empty()) return true;
  if (host::RawKeyboardActive()) host::PollTerminal(0);
  return !host::keyboard.typed.empty();
}

uint8_t ReadKey() {
  if (host::keyboard.injected.empty() && host::keyboard.typed.empty() && host::RawKeyboardActive()) {
    host::FlushScreenOutput();  // the person sees the prompt before typing
    while (host::keyboard.typed.empty())
      if (!host::PollTerminal(-1)) break;
  }
  if (host::keyboard.injected.empty() && host::keyboard.typed.empty()) return host::kEnter;
  return host::TakeKey();
}

}  // namespace platform
