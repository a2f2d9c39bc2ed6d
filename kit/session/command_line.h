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
// The argument buffer empty, as at program start.
void ResetCommandLine();
void SetNodeFromArgument();
[[noreturn]] void ShowSwitchHelp();
[[noreturn]] void CommandLineError(TextView message, uint8_t code);
// The value of an environment variable (name matched upper-cased), or empty.
Text GetEnvVar(TextView name);
