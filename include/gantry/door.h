// GANTRY 2.62 door API: everything a door uses, from one header.
//
// A door is a program on the kit that a BBS runs for the caller on a node.
// It defines one function:
//
//   #include "gantry/door.h"
//   void DoorMain() {
//     SendText("|11Hello, ");
//     SendLiteral(UserName());
//     SendNewLine();
//     if (GetKeyWithin(30) == kNoKey) SendLine("Too slow!");
//   }
//
// Before DoorMain runs, the kit's start-up (DoorStartup) has read the command
// line (-N node, -L local, -A no ANSI, -C no carrier check, -T no time limit,
// -Q quiet, -D BIOS screen output, -F dropfile, -? help), read the node files
// of the BBS named by PCEXPRESS (or, with -F<path>, the BBS's DOOR32.SYS or
// DOOR.SYS in their place: kit/session/dropfile_session.h says what each
// gives; nothing is written back to it), opened the caller's port (with a
// telnet socket from DOOR32.SYS, that socket) and checked the carrier. When
// DoorMain returns, the program ends with exit code 0; every end (a return,
// EndDoor, a lost caller, the time limit, a run-time error) writes the node
// files back and closes the port without dropping the caller.
//
// Exit codes a BBS batch file sees (ERRORLEVEL):
//   0   the door returned (also: help screen, port failed to open)
//   2   malformed command-line argument
//   97  no key for the inactivity time (kExitInactive)
//   98  the caller's time ran out (kExitTimeUp)
//   99  the caller hung up: no carrier (kExitLostCaller)
//   other values: EndDoor's code, or the I/O error of a failed node-file
//   write-back
//
// The session ends by itself only inside the input calls (GetKey,
// GetKeyWithin, KeyWaiting, InputLine, GetHotKey) and, for a lost carrier,
// also at every SendLine, SendText, SendLiteral and SetColour (and at any
// output when the port has taken nothing for a minute). A door that waits
// for its caller only through these calls gets the time limit, the
// inactivity time-out and the carrier check for nothing. docs/door-authors.md has the tutorial and a
// section on every call.
//
// Texts are TextView (a view of up to 255 characters) and ShortString<N>
// (gantry/text.h); Text is ShortString<255>. Files are the record files of
// platform/dos_files.h.
#pragma once
#include "gantry/output.h"
#include "gantry/text.h"
#include "platform/dos_files.h"
#include "platform/types.h"

// ---------------------------------------------------------------------------
// The door's part

// The door's main logic; defined by the door, called after DoorStartup.
void DoorMain();

// The kit's start-up for a door: module initialisation, command line, node
// files, port and carrier, then the session clock and key input. The door's
// program entry calls it before DoorMain; a door never needs to.
void DoorStartup();

// Ends the door at once with `exitCode`, through the exit steps (node files
// written back).
[[noreturn]] void EndDoor(uint16_t exitCode);

enum : uint16_t {
  kExitInactive = 97,
  kExitTimeUp = 98,
  kExitLostCaller = 99,
};

// The door's own arguments: every word of the command line that is no
// switch (does not start with "-" or "/"), and every word after "--", in
// order ("booth -N1 BOOTH.CFG -- -x" gives "BOOTH.CFG" and "-x"). Index 0 is
// the first; past the last, DoorArgument gives "". 256 characters in all are
// kept, each argument's end counted (a DOS command line holds 127).
uint8_t DoorArgumentCount();
const char* DoorArgument(uint8_t index);

// The door's log: WriteLog appends one line, "2026-03-01 12:00:05 Node 1: "
// and `text` (control characters as "?"), to NAME.LOG in the door's working
// folder (NAME the program's name, BOOTH.LOG for BOOTH.COM); SetLogFile
// names another file ("" back to NAME.LOG). The kit writes an entry at the start ("Start: " and
// the caller's name) and at the end ("End: exit code 99, lost caller"; also
// returned, time up, inactivity, error). The nodes share the file as
// OpenSharedFile shares one: each entry goes in whole, never torn or mixed
// with another node's. A log that cannot be written is skipped; it never
// ends the door.
void WriteLog(const char* text);
void SetLogFile(const char* path);

// ---------------------------------------------------------------------------
// Output: SendLine, SendText, SendNewLine, SetColour, ClearScreen and the
// CodeMode setting are in gantry/output.h, which this header includes.

// Sends text exactly as it is: no pipe, @X or macro expansion. For anything
// a caller typed or another caller wrote, which must never steer the kit or
// the terminal: control characters (below 32, and 127) are sent as "?".
void SendLiteral(TextView text);
inline void SendLiteral(const char* text) { SendLiteral(View(text)); }
// As SendLiteral, for a NUL-terminated buffer of any length (InputLine's).
void SendLiteralBuffer(const char* text);

// Formatted output, as printf formats: %d %i (int), %u %x %X (unsigned),
// %ld %lu (long, unsigned long; also %li %lx %lX), %c (a character), %s (a
// C string), %v (a TextView, such as UserName()), %%; the flags "-" (left-
// justified) and "0" (a number padded with zeros), a width (up to 255) and,
// for %s and %v, a precision (the most characters shown):
//   SendFormat("|14%-20v|07 %5d calls, %3u%%", UserName(), calls, percent);
// The format's own text is expanded as SendText expands it (pipe codes, @X
// codes, macros); what the arguments put in is sent as it stands, never
// expanded, control characters as "?" (as SendLiteral sends them). A "%"
// that starts no conversion is sent as it stands.
void SendFormat(const char* format, ...);

// The cursor on the caller's screen and the local one. Rows and columns
// count from 1 (row 1, column 1 is the top left corner). A caller without
// ANSI gets nothing from MoveCursor and ClearToEndOfLine; the local screen
// follows them always.
void MoveCursor(uint8_t row, uint8_t column);
// Clears from the cursor to the end of its line; the cursor stays.
void ClearToEndOfLine();
// `count` times `character`, as it stands (a control character as "?").
void SendRepeat(char character, uint16_t count);

// Colours for SetColour: foreground 0 to 15 (add kBlink to blink),
// background kBlack to kLightGrey.
enum : uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
  kBlink = 128,
};

// ---------------------------------------------------------------------------
// The session's values

// UserName is the caller's real name where the board keeps one (DOOR32.SYS
// line 6, DOOR.SYS line 10); UserAlias the name the board shows him by, for
// what other callers see (DOOR32.SYS line 7, DOOR.SYS line 36).
TextView UserName();      // the caller's name, as the BBS has it
TextView UserAlias();     // the caller's alias from the dropfile (-F), else UserName
TextView UserLocation();  // the caller's city or location
uint16_t UserSecurityLevel();
TextView BoardName();
TextView SysopName();
uint8_t NodeNumber();   // the node this door runs on (-N)
bool AnsiEnabled();     // colours and cursor sequences reach the caller
bool IsLocalSession();  // no caller on line: the local screen and keyboard only
// Time left in the session, counting down from its start; with the limit
// off (-T, or no node record) the minutes the BBS granted, never counting.
int16_t SessionMinutesLeft();
int32_t SessionSecondsLeft();
bool TimeLimitApplies();

// ---------------------------------------------------------------------------
// Input: from the caller's line and the local keyboard alike. While they
// wait they give the time slice away, and they end the session: the caller
// hung up (exit code 99, "No carrier..."), the time is up (98, after "You
// have 2 minutes left." and "You have 1 minute left."), or no key came for
// the inactivity time (97, after a warning).

enum : int {
  kNoKey = -1,
  kKeyBackspace = 8,
  kKeyTab = 9,
  kKeyEnter = 13,
  kKeyEscape = 27,
  kKeyDeleteChar = 127,
  // Keys without a character: 256 + the key's BIOS scan code. The caller's
  // ANSI key sequences (cursor and editing keys, F1 to F10) give the same
  // codes as the local keys.
  kKeyExtended = 256,
  kKeyF1 = kKeyExtended + 59,
  kKeyF2 = kKeyExtended + 60,
  kKeyF3 = kKeyExtended + 61,
  kKeyF4 = kKeyExtended + 62,
  kKeyF5 = kKeyExtended + 63,
  kKeyF6 = kKeyExtended + 64,
  kKeyF7 = kKeyExtended + 65,
  kKeyF8 = kKeyExtended + 66,
  kKeyF9 = kKeyExtended + 67,
  kKeyF10 = kKeyExtended + 68,
  kKeyHome = kKeyExtended + 71,
  kKeyUp = kKeyExtended + 72,
  kKeyPageUp = kKeyExtended + 73,
  kKeyLeft = kKeyExtended + 75,
  kKeyRight = kKeyExtended + 77,
  kKeyEnd = kKeyExtended + 79,
  kKeyDown = kKeyExtended + 80,
  kKeyPageDown = kKeyExtended + 81,
  kKeyInsert = kKeyExtended + 82,
  kKeyDelete = kKeyExtended + 83,
};

// Waits for the next key: a character 0 to 255 or a kKey... code. Enter is
// 13 whether the caller's terminal sends CR, CR LF, CR NUL or a bare LF.
int GetKey();
// As GetKey, but gives kNoKey when no key came within `seconds`.
int GetKeyWithin(uint16_t seconds);
// Whether a key is waiting, which GetKey then gives at once; never waits
// (but for the short wait that tells a lone ESC from a cursor sequence).
bool KeyWaiting();
// Throws away every key waiting: the local keyboard's, the bytes the
// caller's line has received, and whatever key input has read ahead.
void DiscardKeys();

// Reads a line into `buffer` with echo and backspace; Enter ends it. At most
// capacity - 1 characters (printable ones only) are taken, then a NUL; the
// result is the length (capacity 0: nothing read, 0 at once). The echo is
// literal: "|04" typed shows as "|04".
uint16_t InputLine(char* buffer, uint16_t capacity);
// As InputLine, but the line starts with the buffer's text (cut to
// capacity - 1), shown with the cursor at its end. With ANSI the caller
// edits it anywhere: Left, Right, Home, End (in every form terminals send
// them, and the local keys), Backspace, Delete, and typing inserts at the
// cursor. Without ANSI only Backspace at the end. The result is the length.
uint16_t EditLine(char* buffer, uint16_t capacity);
// Waits for one of `keys` (letters without regard to case; "\r" for Enter)
// and returns it as written in `keys`. Shows nothing.
char GetHotKey(TextView keys);
inline char GetHotKey(const char* keys) { return GetHotKey(View(keys)); }

// ---------------------------------------------------------------------------
// ANSI and ASCII files

// What ShowFile did.
enum : uint8_t {
  kFileShown = 0,    // the whole text went out
  kFileStopped = 1,  // the caller answered N at a "More" prompt
  kFileMissing = 2,  // no such file: nothing was sent
};
// Shows a text file to the caller and on the local screen. A name without
// an extension picks NAME.ANS for a caller with ANSI, NAME.ASC for one
// without, then the name as given. The text ends at a Ctrl-Z (a SAUCE
// record after it is never shown); its pipe codes, @X codes and macros are
// expanded as SendText expands them. A file that does not place the cursor
// itself pauses after each screenful (the node's screen length, 24 when
// none is known) with "More (Y/n/=)? ": Y or Enter go on, N stops, = shows
// the rest without pausing. Ends the session as GetKey does.
uint8_t ShowFile(const char* name);
// A menu: the file (chosen as ShowFile chooses it) without pauses; a key of
// `keys` typed while it is shown ends it at once (the rest is not sent).
// After the file it waits for one of `keys`. The key is returned as written
// in `keys`, as GetHotKey returns it. Ends the session as GetKey does.
char ShowMenu(const char* name, const char* keys);

// ---------------------------------------------------------------------------
// Session time

// Seconds without a key after which the session ends (97); 300 at start,
// 0 turns the time-out off. Counted from the last key, or from this call
// when that is later. A warning comes a minute before the end (at
// half the time for a time-out of two minutes or less).
void SetInactivityTimeout(uint16_t seconds);
uint16_t InactivityTimeout();

// ---------------------------------------------------------------------------
// The sysop's side
//
// While a door runs, the local screen's last row is the status line: the
// caller's name, the node, the minutes left, the line's rate (or "Local")
// and ANSI; the door's output uses the rows above it locally (the caller's
// screen keeps every row). While a caller is on line and an input call
// waits, the sysop's keys on the local keyboard act, and type nothing for
// the caller: Alt-C chat (Alt-C again ends it), Alt-H hang up (the session
// ends as a lost caller, 99), Alt-D back to the BBS (the door ends with 0,
// the caller stays on line), Up and Down a minute more or less for the
// caller (never below one minute left), F1 the status line's page of keys.

// Shows (true, the default) or removes the status line; quiet mode (-Q)
// keeps it off.
void SetStatusLine(bool on);
// Turns the sysop keys on (the default) or off; off, every local key types
// for the caller.
void SetSysopKeys(bool on);
// `redraw` is called when a chat has ended, so the door can draw its screen
// again; null for none.
void SetChatEndHook(void (*redraw)());
// Pages the sysop: the caller is told so, the local console beeps and shows
// the caller's name for up to 30 seconds, and the sysop answers with Alt-C.
// True when the sysop answered and the chat has ended; false when no one
// answered (the caller is told so). Time in a chat does not count against
// the caller's time or the inactivity time-out.
bool PageSysop();

// ---------------------------------------------------------------------------
// Files shared by the nodes (platform/dos_files.h has the record-file calls:
// FileBlockRead, FileBlockWrite, FileSeek, FileClose, IoResult)

// Opens `name` for reading and writing with records of `recordSize` bytes,
// creating it empty when it is missing, under the kit's rules for files the
// BBS and other nodes share: while it is open, others may read it but not
// write it; an open refused by another node's hold is tried again, 21
// attempts one timer tick apart. False when every attempt failed (the file
// is then closed). Hold such a file open only for as long as one update takes.
bool OpenSharedFile(platform::RecordFile& file, TextView name, uint16_t recordSize);
