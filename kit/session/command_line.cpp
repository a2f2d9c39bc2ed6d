// The command line. Switches are read in two passes around the node-file
// reads: the first takes what must be known before the files are read (the
// node, the help screen, the screen and bell settings), the second what
// overrides the node record (ANSI, carrier, local mode, time limit).
#include "kit/session/command_line.h"

#include "kit/base/session_state.h"
#include "kit/base/utilities.h"
#include "kit/session/node_files.h"
#include "platform/dos_files.h"
#include "platform/runtime.h"
#include "platform/screen.h"

Text ArgumentBuffer = {0, {}};
void (*SessionFilesReader)() = ReadNodeFiles;
const char* DoorSwitchHelpLine = nullptr;
bool ProgramArgumentsTaken = false;
char ProgramArguments[kProgramArgumentSpace] = {};
uint8_t ProgramArgumentCount = 0;
const char* DoorLineSwitchHelpLine = nullptr;

namespace {

const char kHorizontalLine = static_cast<char>(196);  // code page 437 line-drawing character
const uint8_t kRuleLength = 25;
const char kCredits[] = "[ GANTRY by its developers ]";

const char* const kHelpLines[] = {
    "",
    " Valid command line switches for all doors written with GANTRY V2.62",
    "",
    " -A  Force no ANSI color switch",
    " -C  Force no carrier checking switch",
    " -D  Force no direct screen writes switch",
    " -L  Force local mode switch",
    " -N  Node number switch",
    " -T  Time limit override switch",
    " -Q  Local quiet mode switch",
    " -?  This help screen switch",
    "",
};

// A door's own switches follow the lines of -D and -N, in the letters' order.
const uint8_t kDoorSwitchAfter = 5;
const uint8_t kDoorLineSwitchAfter = 7;

// Explanations of the command-line error codes 1 to 3; other codes get none.
const char* const kErrorTexts[] = {
    "Unknown or incorrect argument on command line.",
    "Invalid or missing value in -N:x. \"x\" should be 0..9",
    "Invalid or missing value in -N:x. \"x\" should be 1..9",
};

// Every malformed argument is reported with this code.
const uint8_t kBadArgument = 2;

void WriteOut(TextView text) { platform::WriteStdOut(text.chars, text.length); }
void WriteLine(TextView text) { platform::WriteStdOutLine(text.chars, text.length); }
void WriteLine(const char* literal) { WriteLine(View(literal)); }

void DirectVideoOff() { platform::SetDirectVideo(false); }
void QuietOn() { QuietMode = true; }
void AnsiOff() { AnsiOn = false; }
void CarrierCheckOff() { CarrierCheck = false; }
void LocalOn() { LocalMode = true; }
void TimeLimitOff() { TimeLimitOn = false; }

struct SwitchAction {
  char letter;  // the switch's letter, upper case
  void (*act)();
};

// Pass 1 runs before the node files are read, pass 2 after, so that the
// switches of pass 2 win over what the node record says.
const SwitchAction kFirstPass[] = {
    {'?', ShowSwitchHelp},
    {'D', DirectVideoOff},
    {'N', SetNodeFromArgument},
    {'Q', QuietOn},
};
const SwitchAction kSecondPass[] = {
    {'A', AnsiOff},
    {'C', CarrierCheckOff},
    {'L', LocalOn},
    {'T', TimeLimitOff},
};

// Copies argument `index` into the argument buffer, cut at its capacity.
void LoadArgument(int index) {
  uint16_t length = 0;
  ArgumentBuffer = {};
  if (!platform::GetArg(index, ArgumentBuffer.chars, ArgumentBuffer.Capacity(), &length)) return;
  ArgumentBuffer.length = static_cast<uint8_t>(length);
}

bool IsSwitch(TextView argument) {
  return argument.length != 0 && (argument.chars[0] == '/' || argument.chars[0] == '-');
}

// The argument buffer as the program's next argument, when it fits whole.
void TakeProgramArgument() {
  uint16_t used = 0;
  for (uint8_t taken = 0; taken < ProgramArgumentCount; ++used)
    if (ProgramArguments[used] == 0) ++taken;
  if (ProgramArgumentCount == 255 || used + ArgumentBuffer.length + 1 > kProgramArgumentSpace) return;
  for (uint8_t i = 0; i < ArgumentBuffer.length; ++i) ProgramArguments[used++] = ArgumentBuffer.chars[i];
  ProgramArguments[used++] = 0;
  ++ProgramArgumentCount;
}

// Runs the pass's action for every argument's switch letter; letters the
// pass does not know are ignored. Both passes check the form of every
// argument, so a malformed one ends the program in pass 1 already. Where
// the program takes arguments of its own, pass 1 collects them.
template <size_t N>
void RunPass(const SwitchAction (&actions)[N], bool collect) {
  int count = platform::ArgCount();
  bool afterDashes = false;
  for (int index = 1; index <= count; ++index) {
    LoadArgument(index);
    if (ProgramArgumentsTaken) {
      if (!afterDashes && TextEquals(ArgumentBuffer, View("--"))) {
        afterDashes = true;
        continue;
      }
      if (afterDashes || !IsSwitch(ArgumentBuffer)) {
        if (collect) TakeProgramArgument();
        continue;
      }
    }
    if (ArgumentBuffer.length < 2 || (ArgumentBuffer.chars[0] != '/' && ArgumentBuffer.chars[0] != '-'))
      CommandLineError(TextView{"", 0}, kBadArgument);
    char letter = UpperChar(ArgumentBuffer.chars[1]);
    for (size_t i = 0; i < N; ++i) {
      if (actions[i].letter == letter) {
        actions[i].act();
        break;
      }
    }
  }
}

// PCEXPRESS names the home directory; HomeDir keeps it with one closing
// separator (a backslash, unless the name already ends in one the platform
// takes) so that a file name can be appended directly.
void TakeHomeDirectory() {
  Text value = GetEnvVar(View("PCEXPRESS"));
  if (value.length != 0 && !platform::EndsInSeparator(value.Last())) value.Append('\\');
  HomeDir.Assign(value);
}

}  // namespace

void ResetCommandLine() {
  ArgumentBuffer = {};
  SessionFilesReader = ReadNodeFiles;
  DoorSwitchHelpLine = nullptr;
  ProgramArgumentsTaken = false;
  for (char& ch : ProgramArguments) ch = 0;
  ProgramArgumentCount = 0;
  DoorLineSwitchHelpLine = nullptr;
}

void ParseCommandLine() {
  RunPass(kFirstPass, true);
  TakeHomeDirectory();
  SessionFilesReader();
  RunPass(kSecondPass, false);
}

void SetNodeFromArgument() {
  // One character of node number at most: -N, -N0 to -N9.
  if (ArgumentBuffer.length > 3) CommandLineError(TextView{"", 0}, kBadArgument);
  TextView digit = SubView(ArgumentBuffer, 2, 1);
  Node = static_cast<uint8_t>(TextToInt(digit) & 0xFF);
}

void ShowSwitchHelp() {
  for (const char* const& line : kHelpLines) {
    WriteLine(line);
    // The entry itself, not its text: equal literals may be one.
    if (&line == &kHelpLines[kDoorSwitchAfter] && DoorSwitchHelpLine != nullptr)
      WriteLine(DoorSwitchHelpLine);
    if (&line == &kHelpLines[kDoorLineSwitchAfter] && DoorLineSwitchHelpLine != nullptr)
      WriteLine(DoorLineSwitchHelpLine);
  }
  ShortString<80> rule;
  rule.Clear();
  rule.Append(' ');
  for (uint8_t i = 0; i < kRuleLength; ++i) rule.Append(kHorizontalLine);
  rule.Append(kCredits);
  for (uint8_t i = 0; i < kRuleLength; ++i) rule.Append(kHorizontalLine);
  WriteLine(rule);
  platform::Halt(0);
}

void CommandLineError(TextView message, uint8_t code) {
  WriteLine("");
  WriteLine("GANTRY 2.62: Abnormal termination.");
  WriteOut(View("ERROR #"));
  WriteOut(IntToText(code, 0));
  WriteOut(View(", "));
  if (message.length != 0) WriteLine(message);
  if (code >= 1 && code <= sizeof kErrorTexts / sizeof kErrorTexts[0]) WriteLine(kErrorTexts[code - 1]);
  WriteLine("");
  WriteLine("Use /? or -? for help with command line switches...");
  WriteLine("");
  platform::Halt(code);
}

bool FindSwitchValue(char letter, char* value, uint16_t capacity, uint16_t* length) {
  // Room for the switch, its letter and one character more than any value
  // a caller takes, so an overlong one shows.
  char argument[2 + 256 + 1];
  bool found = false;
  for (int index = 1; index <= platform::ArgCount(); ++index) {
    uint16_t size = 0;
    if (!platform::GetArg(index, argument, sizeof argument, &size)) continue;
    // What follows "--" is the program's own, never a switch.
    if (ProgramArgumentsTaken && size == 2 && argument[0] == '-' && argument[1] == '-') break;
    if (size < 2 || (argument[0] != '-' && argument[0] != '/') || UpperChar(argument[1]) != letter) continue;
    found = true;
    *length = static_cast<uint16_t>(size - 2);
    if (*length > capacity) *length = capacity;
    for (uint16_t i = 0; i < *length; ++i) value[i] = argument[2 + i];
  }
  return found;
}

Text GetEnvVar(TextView name) {
  Text value;
  Text key = UpperText(name);
  key.Append('=');
  // A name that leaves no room for the "=" cannot name a variable.
  if (key.Last() != '=') return value;
  // An entry longer than "NAME=" plus a whole text cannot give more than a
  // text's worth of value, so a buffer of that size sees all that matters.
  char entry[2 * 256];
  uint16_t length = 0;
  for (int index = 0; platform::GetEnvEntry(index, entry, sizeof entry, &length); ++index) {
    // The entry's own end stops the comparison, so a name holding a NUL
    // never lets it run past the entry.
    uint16_t i = 0;
    while (i < key.length && i < length && entry[i] == key.chars[i]) ++i;
    if (i < key.length) continue;
    // The value is the rest of the entry, cut at the text's capacity.
    for (uint16_t j = key.length; j < length && entry[j] != 0 && value.length < value.Capacity(); ++j)
      value.Append(entry[j]);
    break;
  }
  return value;
}
