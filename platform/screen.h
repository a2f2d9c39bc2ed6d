// The text-mode screen library: the PC's text screen with a window, a cursor
// (column and row counted from 1, relative to the window), a current text
// attribute, and character output with wrap and scroll. Also the standard
// text output of the program, which goes to the same screen.
#pragma once
#include "platform/types.h"

namespace platform {

// Current video mode (0 to 3 colour/mono text, 7 monochrome text).
uint8_t VideoMode();
// Switches to text mode 0, 1, 2, 3 or 7; the window becomes the whole screen.
void SetTextMode(uint8_t mode);
uint8_t ScreenWidth();
// The rows of every text mode here (what ScreenHeight answers).
constexpr uint8_t kScreenRows = 25;
uint8_t ScreenHeight();

// Window in screen coordinates (1-based, inclusive). Invalid windows are ignored.
void SetWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom);
// Width of the window: the cursor column (WhereX) of its last column.
uint8_t WindowWidth();
// Height of the window: the cursor row (WhereY) of its last row.
uint8_t WindowHeight();

uint8_t TextAttr();
void SetTextAttr(uint8_t attribute);

// Fills the window with blanks in the current attribute; cursor to 1,1.
void ClrScr();
// Fills from the cursor to the window's right edge.
void ClrEol();
// Window-relative; a position outside the window is ignored.
void GotoXY(uint8_t column, uint8_t row);
uint8_t WhereX();
uint8_t WhereY();

// Writes one character at the cursor: CR, LF and BS move the cursor, every
// other byte is drawn as its code-page-437 glyph. Wraps after the window's
// last column; a line feed or wrap on the bottom row scrolls the window up,
// the new line filled with the current attribute.
void PutChar(uint8_t ch);
// Writes each character as PutChar does, in one call (a platform may store
// the characters between two cursor moves as one run).
void PutChars(const char* chars, uint16_t length);
// Stores one character cell at an absolute screen position (column and row
// from 1), inside the window or not; the cursor, the window and the current
// attribute stay as they are, and nothing wraps or scrolls. A position off
// the screen is ignored.
void WriteCellAt(uint8_t column, uint8_t row, uint8_t ch, uint8_t attribute);

// Direct video-memory writes (true, the default) or output through the BIOS.
void SetDirectVideo(bool direct);

// The program's standard text output (what the run time's Write to Output
// does): text written at the cursor in the current attribute.
void WriteStdOut(const char* text, uint16_t length);
void WriteStdOutLine(const char* text, uint16_t length);

// Calibrated busy delay and the speaker.
void Delay(uint16_t milliseconds);
void Sound(uint16_t hertz);
void NoSound();

// BIOS keyboard: a key is waiting; the next key code (0 introduces an
// extended key, whose second code is read with the next call).
bool KeyPressed();
uint8_t ReadKey();

}  // namespace platform
