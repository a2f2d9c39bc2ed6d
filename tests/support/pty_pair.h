// A pty as a BBS opens one for a door, and the check that the door gave its
// terminal back as it found it.
#pragma once
#include <termios.h>

// The board's side in `master`, the door's terminal side in `terminal`, both
// close-on-exec; a fatal failure when the pty cannot be had.
void OpenPty(int* master, int* terminal);

// The terminal's local, input and output modes are those of `before`.
void ExpectModesAsBefore(int terminal, const termios& before);
