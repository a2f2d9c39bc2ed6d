// The program's arguments and environment on DOS: the command tail in the
// program segment prefix, argument zero and the environment's strings in the
// environment segment, read through far memory wherever the program runs.
#include "platform/dos/dos_platform.h"
#include "platform/machine.h"
#include "platform/runtime.h"

namespace platform {
namespace {

// PSP offsets: the environment's segment and the command tail (a length
// byte, then the text up to a CR).
constexpr uint16_t kPspEnvironment = 0x2C;
constexpr uint16_t kPspTailLength = 0x80;
constexpr uint16_t kPspTail = 0x81;
constexpr uint16_t kMaxTail = 127;

uint16_t EnvironmentSegment() { return ReadFarWord(dos_psp_segment, kPspEnvironment); }

// Offset just past the environment strings' closing empty string, where
// DOS 3 and later keep a count word and the program's full path.
uint16_t EnvironmentEnd() {
  uint16_t segment = EnvironmentSegment();
  uint16_t at = 0;
  while (ReadFarByte(segment, at) != 0) {
    while (ReadFarByte(segment, at) != 0) ++at;
    ++at;
  }
  return static_cast<uint16_t>(at + 1);
}

// Copies the NUL-terminated far string at segment:offset.
void CopyFarString(uint16_t segment, uint16_t offset, char* buffer, uint16_t capacity, uint16_t* length) {
  uint16_t n = 0;
  for (uint8_t ch; (ch = ReadFarByte(segment, static_cast<uint16_t>(offset + n))) != 0; ++n) {
    if (n < capacity) buffer[n] = static_cast<char>(ch);
  }
  *length = n < capacity ? n : capacity;
}

bool IsSeparator(uint8_t ch) { return ch == ' ' || ch == '\t'; }

// Finds argument `index` (1-based) in the command tail: its start and length.
bool FindTailArgument(int index, uint16_t* start, uint16_t* length) {
  uint16_t tailLength = ReadFarByte(dos_psp_segment, kPspTailLength);
  if (tailLength > kMaxTail) tailLength = kMaxTail;
  uint16_t at = 0;
  int found = 0;
  for (;;) {
    while (at < tailLength && IsSeparator(ReadFarByte(dos_psp_segment, static_cast<uint16_t>(kPspTail + at))))
      ++at;
    if (at >= tailLength) return false;
    uint8_t first = ReadFarByte(dos_psp_segment, static_cast<uint16_t>(kPspTail + at));
    if (first == '\r') return false;
    uint16_t begin = at;
    while (at < tailLength) {
      uint8_t ch = ReadFarByte(dos_psp_segment, static_cast<uint16_t>(kPspTail + at));
      if (IsSeparator(ch) || ch == '\r') break;
      ++at;
    }
    if (++found == index) {
      *start = static_cast<uint16_t>(kPspTail + begin);
      *length = static_cast<uint16_t>(at - begin);
      return true;
    }
  }
}

}  // namespace

int ArgCount() {
  int count = 0;
  uint16_t start, length;
  while (FindTailArgument(count + 1, &start, &length)) ++count;
  return count;
}

bool GetArg(int index, char* buffer, uint16_t capacity, uint16_t* length) {
  *length = 0;
  if (index < 0) return false;
  if (index == 0) {
    uint16_t at = EnvironmentEnd();
    // A count word of at least 1 says the program's path follows.
    if (ReadFarWord(EnvironmentSegment(), at) == 0) return true;
    CopyFarString(EnvironmentSegment(), static_cast<uint16_t>(at + 2), buffer, capacity, length);
    return true;
  }
  uint16_t start, size;
  if (!FindTailArgument(index, &start, &size)) return false;
  uint16_t n = size < capacity ? size : capacity;
  for (uint16_t i = 0; i < n; ++i)
    buffer[i] = static_cast<char>(ReadFarByte(dos_psp_segment, static_cast<uint16_t>(start + i)));
  *length = n;
  return true;
}

bool GetEnvEntry(int index, char* buffer, uint16_t capacity, uint16_t* length) {
  *length = 0;
  if (index < 0) return false;
  uint16_t segment = EnvironmentSegment();
  uint16_t at = 0;
  for (int i = 0; i < index; ++i) {
    if (ReadFarByte(segment, at) == 0) return false;
    while (ReadFarByte(segment, at) != 0) ++at;
    ++at;
  }
  if (ReadFarByte(segment, at) == 0) return false;
  CopyFarString(segment, at, buffer, capacity, length);
  return true;
}

}  // namespace platform
