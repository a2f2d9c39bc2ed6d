// DOOR.SYS, the 52-line dropfile, from the node images and the session state.
#include "programs/dropshim/door_sys.h"

#include "kit/base/session_state.h"
#include "kit/base/utilities.h"
#include "kit/output/conference.h"
#include "kit/output/output_path.h"
#include "kit/session/node_files.h"
#include "platform/clock.h"
#include "programs/common/dropfile_writer.h"

namespace {

// Products are taken in 32 bits, wrapping as the 32-bit arithmetic of the
// DOS target does, never overflowing into undefined behaviour.
int32_t Times(int32_t value, int32_t factor) {
  return static_cast<int32_t>(static_cast<uint32_t>(value) * static_cast<uint32_t>(factor));
}

// A stored MM/DD/YY date with dashes: characters 1-2, 4-5 and 7-8; the
// stored separators are not copied.
Text DashedDate(TextView date) {
  Text text;
  text.Append(SubView(date, 0, 2));
  text.Append('-');
  text.Append(SubView(date, 3, 2));
  text.Append('-');
  text.Append(SubView(date, 6, 2));
  return text;
}

Text ComPortLine() {
  Text text;
  if (LocalMode) {
    text.Assign("COM0:");
  } else {
    text.Assign("COM");
    text.Append(IntToText(NodeRecord.ComPortNumber(), 0));
    text.Append(':');
  }
  return text;
}

// The time of this call as HH:MM, both with two digits (09:05): readers of
// this line take it by fixed columns.
Text TimeOfCallLine() {
  platform::DosTime now = platform::GetTime();
  Text text = TwoDigitText(now.hour);
  text.Append(':');
  text.Append(TwoDigitText(now.minute));
  return text;
}

}  // namespace

void WriteDoorSys() {
  const NodeRecordImage& user = NodeRecord;
  CreateDropfile("DOOR.SYS");
  WriteDropfileLine(ComPortLine());                         // 1 communications port
  WriteDropfileNumber(Times(NodeConfig.PortSpeed(), 100));  // 2 connection speed
  WriteDropfileLine("8");                                   // 3 data bits
  WriteDropfileNumber(user.NodeNumber());                   // 4 node number
  WriteDropfileNumber(Times(user.DteRateTens(), 10));       // 5 DTE rate
  WriteDropfileLine("Y");                                   // 6 screen display
  WriteDropfileLine("N");                                   // 7 printer toggle
  WriteDropfileLine("N");                                   // 8 page bell
  WriteDropfileLine("Y");                                   // 9 caller alarm
  WriteDropfileLine(user.UserName());                       // 10 full name
  WriteDropfileLine(user.UserLocation());                   // 11 calling from
  WriteDropfileLine(user.PhoneNumber());                    // 12 home phone
  WriteDropfileLine(user.PhoneNumber());                    // 13 work/data phone
  WriteDropfileLine(user.UserPassword());                   // 14 password
  WriteDropfileNumber(user.SecurityLevel());                // 15 security level
  WriteDropfileNumber(user.TimesCalled());                  // 16 total times on
  WriteDropfileLine(DashedDate(user.LastCallDate()));       // 17 last date called
  WriteDropfileNumber(Times(MinutesLeft, 60));              // 18 seconds left
  WriteDropfileNumber(MinutesLeft);                         // 19 minutes left
  WriteDropfileLine(DetectAnsi() ? "GR" : "NG");            // 20 graphics mode
  WriteDropfileNumber(user.ScreenLines());                  // 21 page length
  WriteDropfileLine("N");                                   // 22 expert mode
  WriteDropfileLine("");                                    // 23 conferences registered
  WriteDropfileLine("");                                    // 24 conference exited from
  WriteDropfileLine(DashedDate(user.ExpirationDate()));     // 25 expiry date
  WriteDropfileNumber(user.UserRecordNumber());             // 26 user record number
  WriteDropfileLine("Z");                                   // 27 default protocol
  WriteDropfileNumber(user.UploadCount());                  // 28 total uploads
  WriteDropfileNumber(user.DownloadCount());                // 29 total downloads
  WriteDropfileNumber(user.DownloadedTodayK());             // 30 KB downloaded today
  WriteDropfileNumber(user.DailyDownloadLimit());           // 31 daily download limit
  WriteDropfileLine(DashedDate(user.BirthDate()));          // 32 birth date
  WriteDropfileLine(HomeDir);                               // 33 main directory
  WriteDropfileLine(MessageBasePath);                       // 34 second directory
  WriteDropfileLine(NodeConfig.SysopName());                // 35 sysop's name
  WriteDropfileLine(user.UserName());                       // 36 alias
  WriteDropfileLine("03:00");                               // 37 event time
  WriteDropfileLine("Y");                                   // 38 error-correcting
  WriteDropfileLine("N");                                   // 39 ANSI non-graphics
  WriteDropfileLine("Y");                                   // 40 record locking
  WriteDropfileLine("7");                                   // 41 default colour
  WriteDropfileLine("0");                                   // 42 time credits
  WriteDropfileLine(DashedDate(user.LastCallDate()));       // 43 last new-files scan
  WriteDropfileLine(TimeOfCallLine());                      // 44 time of this call
  WriteDropfileLine(user.LastCallTime());                   // 45 time of previous call
  WriteDropfileLine("32768");                               // 46 files per day
  WriteDropfileNumber(user.DownloadedTodayK());             // 47 files downloaded today
  WriteDropfileNumber(user.UploadKilobytes());              // 48 KB uploaded
  WriteDropfileNumber(user.DownloadKilobytes());            // 49 KB downloaded
  WriteDropfileLine("User");                                // 50 user comment
  WriteDropfileLine("0");                                   // 51 doors opened
  WriteDropfileNumber(user.MessagesPosted());               // 52 messages left
  CloseDropfile();
}
