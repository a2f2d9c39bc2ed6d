// The console keyboard in raw mode and the clean-up that undoes it. Keys
// are read as console input records: a character key gives its character in
// UTF-8, a cursor or editing key the VT sequence a terminal sends for it, so
// the keyboard's decoder sees what it sees on Linux. Ctrl-C stays a console
// event (end_signals.cpp), as a person at the console expects.
#include "platform/host/terminal_mode.h"

#include <cstdlib>
#include <cstring>

#include "platform/host/windows/windows_api.h"

namespace platform {
namespace host {
namespace {

struct TerminalModeState {
  bool raw = false;
  HANDLE input = nullptr;
  DWORD savedInputMode = 0;
  volatile LONG displayChanged = 0;
  bool exitHookInstalled = false;
  // Bytes of a key that did not fit the last read.
  char carried[16];
  size_t carriedCount = 0;
};
TerminalModeState terminalMode;

struct KeySequence {
  WORD virtualKey;
  const char* sequence;
};
constexpr KeySequence kKeySequences[] = {
    {VK_UP, "\x1b[A"},     {VK_DOWN, "\x1b[B"},  {VK_RIGHT, "\x1b[C"},   {VK_LEFT, "\x1b[D"},
    {VK_HOME, "\x1b[H"},   {VK_END, "\x1b[F"},   {VK_INSERT, "\x1b[2~"}, {VK_DELETE, "\x1b[3~"},
    {VK_PRIOR, "\x1b[5~"}, {VK_NEXT, "\x1b[6~"}, {VK_F1, "\x1bOP"},      {VK_F2, "\x1bOQ"},
    {VK_F3, "\x1bOR"},     {VK_F4, "\x1bOS"},    {VK_F5, "\x1b[15~"},    {VK_F6, "\x1b[17~"},
    {VK_F7, "\x1b[18~"},   {VK_F8, "\x1b[19~"},  {VK_F9, "\x1b[20~"},    {VK_F10, "\x1b[21~"},
};

// The bytes one key-down record stands for; 0 when none (a shift key).
size_t KeyBytes(const KEY_EVENT_RECORD& key, char* out) {
  wchar_t ch = key.uChar.UnicodeChar;
  if (ch != 0) {
    int n = WideCharToMultiByte(CP_UTF8, 0, &ch, 1, out, 8, nullptr, nullptr);
    return n > 0 ? static_cast<size_t>(n) : 0;
  }
  for (const KeySequence& entry : kKeySequences)
    if (entry.virtualKey == key.wVirtualKeyCode) {
      size_t n = std::strlen(entry.sequence);
      std::memcpy(out, entry.sequence, n);
      return n;
    }
  return 0;
}

}  // namespace

bool EnterRawKeyboard() {
  if (terminalMode.raw) return true;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input == nullptr || input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode)) return false;
  if (!terminalMode.exitHookInstalled) {
    terminalMode.exitHookInstalled = true;
    std::atexit(RestoreTerminal);
  }
  terminalMode.input = input;
  terminalMode.savedInputMode = mode;
  if (!SetConsoleMode(input, ENABLE_PROCESSED_INPUT)) return false;
  terminalMode.raw = true;
  return true;
}

bool RawKeyboardActive() { return terminalMode.raw; }

void SetDisplayModesChanged(bool changed) {
  if (changed && !terminalMode.exitHookInstalled) {
    terminalMode.exitHookInstalled = true;
    std::atexit(RestoreTerminal);
  }
  terminalMode.displayChanged = changed ? 1 : 0;
}

void RestoreTerminal() {
  if (terminalMode.displayChanged) {
    static const char reset[] = "\x1b[0m\x1b[?7h";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), reset, sizeof reset - 1, &written, nullptr);
    terminalMode.displayChanged = 0;
  }
  if (terminalMode.raw) {
    SetConsoleMode(terminalMode.input, terminalMode.savedInputMode);
    terminalMode.raw = false;
  }
}

long ReadTerminalBytes(uint8_t* buffer, size_t size, int timeoutMs) {
  if (!terminalMode.raw) return -1;
  size_t count = 0;
  while (terminalMode.carriedCount > 0 && count < size) {
    buffer[count++] = static_cast<uint8_t>(terminalMode.carried[0]);
    std::memmove(terminalMode.carried, terminalMode.carried + 1, --terminalMode.carriedCount);
  }
  if (count > 0) return static_cast<long>(count);
  DWORD wait = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
  for (;;) {
    DWORD start = GetTickCount();
    DWORD result = WaitForSingleObject(terminalMode.input, wait);
    if (result == WAIT_TIMEOUT) return 0;
    if (result != WAIT_OBJECT_0) return -1;
    INPUT_RECORD records[32];
    DWORD read = 0;
    if (!ReadConsoleInputW(terminalMode.input, records, 32, &read)) return -1;
    for (DWORD i = 0; i < read; ++i) {
      if (records[i].EventType != KEY_EVENT || !records[i].Event.KeyEvent.bKeyDown) continue;
      char bytes[16];
      size_t n = KeyBytes(records[i].Event.KeyEvent, bytes);
      for (WORD repeat = 0; repeat < records[i].Event.KeyEvent.wRepeatCount; ++repeat)
        for (size_t j = 0; j < n; ++j) {
          if (count < size)
            buffer[count++] = static_cast<uint8_t>(bytes[j]);
          else if (terminalMode.carriedCount < sizeof terminalMode.carried)
            terminalMode.carried[terminalMode.carriedCount++] = bytes[j];
        }
    }
    if (count > 0) return static_cast<long>(count);
    // Only events that are no keys (the mouse, a resize, a key let go):
    // wait on for what is left of the time.
    if (wait != INFINITE) {
      DWORD spent = GetTickCount() - start;
      if (spent >= wait) return 0;
      wait -= spent;
    }
  }
}

}  // namespace host
}  // namespace platform
