// Host-only view of the emulated PC text screen, keyboard, speaker and clock:
// how a process session starts and ends on a terminal or a pipe, and what
// tests read and inject.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace host {

// Called by the process entry around the whole run. Begin picks the renderer
// (GANTRY_SCREEN=tty|plain|none, or a file or terminal that then becomes
// standard output; default tty when standard output is a terminal, else
// plain) and puts a terminal keyboard into raw mode; End
// flushes the renderer, restores the terminal and, when GANTRY_SCREEN_DUMP
// names a file, writes the final screen there (format in WriteScreenDump).
void ScreenSessionBegin();
void ScreenSessionEnd();

// Puts the screen back to its power-on state for a test: mode 3 (80x25
// colour), window the whole screen, attribute 07h, blank, cursor at 1,1,
// direct video on, no renderer output.
void ScreenReset();

struct Cell {
  uint8_t ch;    // code page 437 character
  uint8_t attr;  // PC text attribute
};
// Absolute screen position, 1-based; outside the screen gives {0, 0}.
Cell ScreenCell(int column, int row);
// The characters of a row as UTF-8, trailing blanks removed.
std::string ScreenRowText(int row);

// Writes the screen to `path`: 25 lines of 80 (or 40) characters as UTF-8,
// then 25 lines of two hex digits per cell for the attributes, then one line
// "cursor <column> <row> attr <hex> mode <mode>" (the cursor in absolute
// screen coordinates).
bool WriteScreenDump(const std::string& path);

// UTF-8 form of a code page 437 character (0 and 255 as a space-like glyph).
const char* Cp437ToUtf8(uint8_t ch);
// Appends the UTF-8 forms of `count` code page 437 characters to `text`.
void AppendCp437AsUtf8(std::string& text, const uint8_t* chars, size_t count);
// The code page 437 byte 80h-FFh whose character is `codePoint`, or 0 when
// none is (the control range's glyphs are not looked at: their bytes are
// control characters on a line).
uint8_t Cp437HighByteOf(uint32_t codePoint);

// Whether the program chose direct video writes (SetDirectVideo).
bool DirectVideo();

// Keyboard: keys queued for KeyPressed/ReadKey (an extended key is 0 then its code).
// They come before keys typed on the session's terminal. With no key queued
// and no terminal keyboard (standard input not a terminal, or no session),
// ReadKey answers 13 (Enter) at once instead of waiting for ever.
void PushKeys(const std::vector<uint8_t>& keys);
// Drops queued and typed keys not yet read.
void ClearKeys();

// Speaker: every tone the program sounded, in order.
struct Tone {
  uint16_t hertz;
  uint32_t startMs;     // on the host's clock (virtual when the clock is fixed)
  uint32_t durationMs;  // until NoSound or the next Sound
};
const std::vector<Tone>& ToneLog();
void ClearToneLog();

// Clock: a fixed clock (also set by GANTRY_CLOCK="YYYY-MM-DD HH:MM:SS[.hh]")
// makes delays advance a virtual time instead of sleeping.
void SetFixedClock(int year, int month, int day, int hour, int minute, int second, int hundredths);
void UseRealClock();
uint64_t VirtualMilliseconds();  // time advanced by delays since the clock was fixed

}  // namespace host
}  // namespace platform
