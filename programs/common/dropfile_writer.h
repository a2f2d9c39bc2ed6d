// Writing a text dropfile line by line, every step checked. A dropfile is
// what a door trusts about its caller, so two rules hold beyond plain
// writing: a text field can never break a line (CR, LF and Ctrl-Z are
// written as spaces, so the file always has its fixed number of lines), and a
// dropfile that was not finished never stays behind (it is erased at any end
// of the program before its last line was written and the file closed).
#pragma once
#include "kit/console/short_string.h"
#include "platform/dos_files.h"

struct DropfileWriter {
  platform::RecordFile file;
};

// Creates (or empties) the file in the current directory. A failure is a
// run-time I/O error.
void CreateDropfile(DropfileWriter& writer, const char* name);
// One line: the text with CR LF after it.
void WriteDropfileLine(DropfileWriter& writer, TextView text);
void WriteDropfileLine(DropfileWriter& writer, const char* literal);
// One line holding a number in decimal.
void WriteDropfileNumber(DropfileWriter& writer, int32_t value);
// Closes the finished file; from now on it stays.
void CloseDropfile(DropfileWriter& writer);

// A text field made safe for one dropfile line.
Text DropfileLineText(TextView text);
