// Translation of what a terminal sends for keys into PC keyboard codes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

namespace platform {
namespace host {

// Decodes terminal input into key codes as the BIOS keyboard gives them: an
// ordinary key is its code page 437 character, an extended key (arrows,
// Home, End, Page Up and Down, Insert, Delete, F1 to F10) is 0 followed by
// its scan code, and so is Alt with a letter (ESC and the letter, as xterm
// sends it). Returns the number of bytes used. When `complete` is false,
// an escape sequence or UTF-8 character cut off at the end is left unused so
// the caller can wait for the rest; when true, it is taken as it stands (a
// lone ESC is the Escape key). Sequences for other keys are dropped.
size_t DecodeTerminalKeys(const uint8_t* bytes, size_t count, bool complete, std::deque<uint8_t>& keys);

}  // namespace host
}  // namespace platform
