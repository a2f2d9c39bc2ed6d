// Terminal key sequences to BIOS key codes. Terminals send the cursor and
// function keys as escape sequences (CSI "ESC [" or SS3 "ESC O" followed by
// parameters and a final character); the PC's BIOS gives the same keys as a
// 0 followed by the key's scan code. Printable characters arrive as UTF-8
// and are taken back to code page 437.
#include "platform/host/terminal_keys.h"

#include <cstring>

#include "platform/host/host_screen.h"

namespace platform {
namespace host {
namespace {

constexpr uint8_t kEsc = 27;

struct FinalKey {
  char final;
  uint8_t scanCode;
};
// CSI and SS3 sequences named by their final character.
constexpr FinalKey kFinalKeys[] = {
    {'A', 72}, {'B', 80}, {'C', 77}, {'D', 75},  // up, down, right, left
    {'H', 71}, {'F', 79},                        // Home, End
    {'P', 59}, {'Q', 60}, {'R', 61}, {'S', 62},  // F1 to F4
};

struct NumberedKey {
  int number;
  uint8_t scanCode;
};
// CSI sequences "ESC [ n ~" named by their number.
constexpr NumberedKey kNumberedKeys[] = {
    {1, 71},  {2, 82},  {3, 83},  {4, 79},  {5, 73},  {6, 81}, {7, 71}, {8, 79},  // editing keys
    {11, 59}, {12, 60}, {13, 61}, {14, 62}, {15, 63},                             // F1 to F5
    {17, 64}, {18, 65}, {19, 66}, {20, 67}, {21, 68},                             // F6 to F10
};

// The Linux console's F1 to F5: "ESC [ [ A" to "ESC [ [ E".
constexpr uint8_t kConsoleFunctionKeys[] = {59, 60, 61, 62, 63};

// The BIOS scan codes of the letter keys, A to Z: Alt with a letter is 0
// and the letter key's scan code.
constexpr uint8_t kLetterScanCodes[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A to M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N to Z
};

bool IsLetter(uint8_t b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }

void PushExtended(std::deque<uint8_t>& keys, uint8_t scanCode) {
  keys.push_back(0);
  keys.push_back(scanCode);
}

bool LookUpFinal(char final, uint8_t& scanCode) {
  for (const FinalKey& key : kFinalKeys)
    if (key.final == final) {
      scanCode = key.scanCode;
      return true;
    }
  return false;
}

bool LookUpNumbered(int number, uint8_t& scanCode) {
  for (const NumberedKey& key : kNumberedKeys)
    if (key.number == number) {
      scanCode = key.scanCode;
      return true;
    }
  return false;
}

// Code page 437 code of a UTF-8 character, or -1 when the PC has no glyph for it.
int Cp437FromUtf8(const uint8_t* bytes, size_t length) {
  for (int code = 0x80; code < 0x100; ++code) {
    const char* glyph = Cp437ToUtf8(static_cast<uint8_t>(code));
    if (std::strlen(glyph) == length && std::memcmp(glyph, bytes, length) == 0) return code;
  }
  return -1;
}

size_t Utf8Length(uint8_t lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;  // a stray continuation byte stands alone
}

// Decodes the sequence that starts with ESC at bytes[0]. Returns its length,
// or 0 when it is cut off at the end of the input.
size_t DecodeEscape(const uint8_t* bytes, size_t count, std::deque<uint8_t>& keys) {
  if (count < 2) return 0;
  uint8_t scanCode;
  if (bytes[1] == 'O') {
    if (count < 3) return 0;
    if (LookUpFinal(static_cast<char>(bytes[2]), scanCode)) PushExtended(keys, scanCode);
    return 3;
  }
  if (bytes[1] != '[') {
    // Alt with a letter, as xterm sends it (ESC and the letter), is the PC's
    // Alt key (ESC O is the start of a sequence, above). Alt with any other
    // key: the Escape key, then the key.
    if (IsLetter(bytes[1])) {
      PushExtended(keys, kLetterScanCodes[(bytes[1] | 0x20) - 'a']);
      return 2;
    }
    keys.push_back(kEsc);
    return 1;
  }
  if (count < 3) return 0;
  if (bytes[2] == '[') {
    if (count < 4) return 0;
    if (bytes[3] >= 'A' && bytes[3] <= 'E') PushExtended(keys, kConsoleFunctionKeys[bytes[3] - 'A']);
    return 4;
  }
  // Parameters (digits and ';') up to a final character; only the first
  // parameter counts, modifiers such as ";5" for Ctrl are ignored.
  int first = 0;
  bool inFirst = true;
  for (size_t i = 2; i < count; ++i) {
    uint8_t b = bytes[i];
    if (b >= '0' && b <= '9') {
      if (inFirst && first < 1000) first = first * 10 + (b - '0');
    } else if (b == ';') {
      inFirst = false;
    } else if (b >= 0x40 && b <= 0x7E) {
      bool known = b == '~' ? LookUpNumbered(first, scanCode) : LookUpFinal(static_cast<char>(b), scanCode);
      if (known) PushExtended(keys, scanCode);
      return i + 1;
    }
    // other intermediate bytes are passed over
  }
  return 0;
}

}  // namespace

size_t DecodeTerminalKeys(const uint8_t* bytes, size_t count, bool complete, std::deque<uint8_t>& keys) {
  size_t used = 0;
  while (used < count) {
    const uint8_t* at = bytes + used;
    size_t left = count - used;
    uint8_t b = at[0];
    if (b == kEsc) {
      size_t length = DecodeEscape(at, left, keys);
      if (length == 0) {
        if (!complete) break;
        keys.push_back(kEsc);  // an Escape key press, or a sequence cut short
        length = 1;
      }
      used += length;
    } else if (b == 127) {
      keys.push_back(8);  // the terminal's Backspace is DEL; the PC's is BS
      ++used;
    } else if (b < 0x80) {
      keys.push_back(b);
      ++used;
    } else {
      size_t length = Utf8Length(b);
      if (length > left) {
        if (!complete) break;
        length = left;
      }
      int code = Cp437FromUtf8(at, length);
      if (code >= 0) keys.push_back(static_cast<uint8_t>(code));
      used += length;
    }
  }
  return used;
}

}  // namespace host
}  // namespace platform
