// A door's session from the dropfile its BBS wrote, DOOR32.SYS (11 lines),
// DOOR.SYS (52 lines) or DORINFO<n>.DEF (12 or 13 lines), named on the
// door's command line as -F<path>. It is read in place of the node files,
// into the same images, so that macros, the time limit and port start-up
// work as they do for node files; the images are never written back, so
// the BBS's dropfile stays as it was.
//
// What the dropfile gives (every other field of the images stays zero, so a
// numeric macro gives 0 and a text macro nothing):
//   all         UserName, SecurityLevel, TimeLeft (and MinutesLeft), the
//               node (Node, NodeNumber), ANSI, local or not, the line, its
//               speed (BaudRate, PortSpeed)
//   DOOR32.SYS  the alias from line 7, UserRecordNumber; no location
//   DOOR.SYS    the alias from line 36, UserLocation, PhoneNumber,
//               TimesCalled, LastCallDate and LastCallTime as written there,
//               ScreenLines, UserRecordNumber, UploadCount, DownloadCount,
//               DownloadedTodayK, DailyDownloadLimit, SysopName,
//               UploadKilobytes, DownloadKilobytes, MessagesPosted
//   DORINFO     BoardName, SysopName (first and last name), UserName (the
//               same), UserLocation; the node from the file's name
//               (DORINFO3.DEF: node 3), no alias, and a 13th line of -1 puts
//               the port on the FOSSIL driver
// DOOR32.SYS and DOOR.SYS name no board, and DOOR32.SYS no sysop. A dropfile
// is DORINFO.DEF by its name (DORINFO.DEF, DORINFO<n>.DEF) or by its content
// ("COM<n>" on line 4, the rate and BAUD on line 5), DOOR.SYS by "COM<n>:"
// on its first line, and DOOR32.SYS otherwise.
#pragma once
#include "kit/base/short_string.h"

// The caller's alias (DOOR32.SYS line 7, DOOR.SYS line 36); empty when the
// session did not come from a dropfile, or from DORINFO.DEF.
extern ShortString<30> DropfileAlias;
// The dropfile named with -F, empty when none was.
extern Text DropfilePath;

// Looks for -F<path> among the arguments (/F as well, any case). With one,
// the session is read from that file in place of the node files, between
// the two passes over the switches, so -L, -A, -C and -T still win; the
// help screen lists -F. Called by a door's start-up before KitStartup.
void TakeDropfileArgument();

// Reads DropfilePath and fills the session from it; a dropfile that is
// missing or damaged ends the program with the error banner and the reason,
// exit code 0, as a missing node file does.
void ReadDropfileSession();

// Fills the session from the dropfile's bytes; false, with the reason, when
// they are not a whole dropfile (too few lines, a line too long, a number
// that is none). Nothing of the session changes then.
// `path` is the file's path or name, which may make it DORINFO.DEF.
bool TakeDropfile(const char* bytes, uint16_t length, Text& reason, TextView path = TextView{"", 0});

// DropfileAlias and DropfilePath empty, and the node files the session source
// again, as at program start.
void ResetDropfileSession();
