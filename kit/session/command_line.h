// The command line: two passes over the switches around the node-file reads,
// the home directory from PCEXPRESS, the help screen and the fatal
// command-line error.
#pragma once
#include "kit/base/short_string.h"

// The command-line argument being examined, cut at 255 characters;
// SetNodeFromArgument works on it.
extern Text ArgumentBuffer;

void ParseCommandLine();
// What ParseCommandLine runs between its two passes: ReadNodeFiles, or a
// door's dropfile reader.
extern void (*SessionFilesReader)();
// A door's own switch, listed in the help screen after -D; null (the
// converters) lists none.
extern const char* DoorSwitchHelpLine;
// The same for a door's line switch, listed after -N.
extern const char* DoorLineSwitchHelpLine;
// Whether words that are no switch, and everything after "--", are the
// program's own (a door's arguments) instead of malformed switches; off
// for the converters, whose command line has switches only.
extern bool ProgramArgumentsTaken;
// The program's own arguments in command-line order, each NUL-terminated,
// as ParseCommandLine found them; what does not fit is left out.
const uint16_t kProgramArgumentSpace = 256;
extern char ProgramArguments[kProgramArgumentSpace];
extern uint8_t ProgramArgumentCount;
// The argument buffer empty, as at program start.
void ResetCommandLine();
void SetNodeFromArgument();
[[noreturn]] void ShowSwitchHelp();
[[noreturn]] void CommandLineError(TextView message, uint8_t code);
// The value of the last argument that is switch `letter` (upper case; `-`
// or `/`, the letter in either case): the characters after the letter, at
// most `capacity` of them (pass one more than a value may have to see an
// overlong one). False when no argument is that switch.
bool FindSwitchValue(char letter, char* value, uint16_t capacity, uint16_t* length);
// The value of an environment variable (name matched upper-cased), or empty.
Text GetEnvVar(TextView name);
