// Writing a text dropfile line by line, every step checked. A dropfile is
// what a door trusts about its caller, so two rules hold beyond plain
// writing: a text field can never break a line (CR, LF and Ctrl-Z are
// written as spaces, so the file always has its fixed number of lines), and
// no dropfile but a finished one of this run stays behind (at any end of the
// program before its last line was written and the file closed, the file of
// that name is erased, whether this run began it or an earlier call left it).
//
// A program writes one dropfile, so the file being written is this module's
// state: it lives in static storage, where the exit step that erases an
// unfinished file can still reach it after a halt has left the writer's
// callers behind.
#pragma once
#include "kit/base/short_string.h"

// Names the program's dropfile in the current directory and installs the
// exit step that erases it unless it is finished. Runs first, before the
// kit's start-up, so that the step also covers the ends inside the start-up
// (a failed port, a lost carrier) and comes after the kit's own exit steps.
// A file that cannot be erased is reported on the local screen.
void ClaimDropfile(const char* name);
// Creates (or empties) the file in the current directory, claiming it first
// unless the program already has. A failure is a run-time I/O error.
void CreateDropfile(const char* name);
// One line: the text with CR LF after it. Lines are collected in a buffer,
// as a text file of the run time does, and reach the file when it is full
// and at the close; a failing write shows there and is handled the same way.
void WriteDropfileLine(TextView text);
void WriteDropfileLine(const char* literal);
// One line holding a number in decimal.
void WriteDropfileNumber(int32_t value);
// Closes the finished file; from now on it stays.
void CloseDropfile();

// A text field made safe for one dropfile line.
Text DropfileLineText(TextView text);
