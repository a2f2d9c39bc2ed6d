// DROPSHIM: writes the 52-line DOOR.SYS for a node from the BBS's node files.
#include "kit/console/utilities.h"
#include "kit/output/conference.h"
#include "kit/output/output_path.h"
#include "kit/session/node_files.h"
#include "kit/session/session_state.h"
#include "kit/session/startup.h"
#include "platform/clock.h"
#include "platform/runtime.h"
#include "programs/common/dropfile_writer.h"
#include "programs/common/missing_node_file.h"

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
  text.Clear();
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

// The time of this call: hour and minute without zero padding (9:05 is 9:5).
Text TimeOfCallLine() {
  platform::DosTime now = platform::GetTime();
  Text text = IntToText(now.hour, 0);
  text.Append(':');
  text.Append(IntToText(now.minute, 0));
  return text;
}

void WriteDoorSys() {
  const NodeRecordImage& user = NodeRecord;
  DropfileWriter out;
  CreateDropfile(out, "DOOR.SYS");
  WriteDropfileLine(out, ComPortLine());                                   // 1 communications port
  WriteDropfileNumber(out, Times(NodeConfig.PortSpeed(), 100));  // 2 connection speed
  WriteDropfileLine(out, "8");                                             // 3 data bits
  WriteDropfileNumber(out, user.NodeNumber());                             // 4 node number
  WriteDropfileNumber(out, Times(user.DteRateTens(), 10));                          // 5 DTE rate
  WriteDropfileLine(out, "Y");                                             // 6 screen display
  WriteDropfileLine(out, "N");                                             // 7 printer toggle
  WriteDropfileLine(out, "N");                                             // 8 page bell
  WriteDropfileLine(out, "Y");                                             // 9 caller alarm
  WriteDropfileLine(out, user.UserName());                                 // 10 full name
  WriteDropfileLine(out, user.UserLocation());                             // 11 calling from
  WriteDropfileLine(out, user.PhoneNumber());                              // 12 home phone
  WriteDropfileLine(out, user.PhoneNumber());                              // 13 work/data phone
  WriteDropfileLine(out, user.UserPassword());                             // 14 password
  WriteDropfileNumber(out, user.SecurityLevel());                          // 15 security level
  WriteDropfileNumber(out, user.TimesCalled());                            // 16 total times on
  WriteDropfileLine(out, DashedDate(user.LastCallDate()));                 // 17 last date called
  WriteDropfileNumber(out, Times(MinutesLeft, 60));                                 // 18 seconds left
  WriteDropfileNumber(out, MinutesLeft);                                   // 19 minutes left
  WriteDropfileLine(out, DetectAnsi() ? "GR" : "NG");                      // 20 graphics mode
  WriteDropfileNumber(out, user.ScreenLines());                            // 21 page length
  WriteDropfileLine(out, "N");                                             // 22 expert mode
  WriteDropfileLine(out, "");                                              // 23 conferences registered
  WriteDropfileLine(out, "");                                              // 24 conference exited from
  WriteDropfileLine(out, DashedDate(user.ExpirationDate()));               // 25 expiry date
  WriteDropfileNumber(out, user.UserRecordNumber());                       // 26 user record number
  WriteDropfileLine(out, "Z");                                             // 27 default protocol
  WriteDropfileNumber(out, user.UploadCount());                            // 28 total uploads
  WriteDropfileNumber(out, user.DownloadCount());                          // 29 total downloads
  WriteDropfileNumber(out, user.DownloadedTodayK());                       // 30 KB downloaded today
  WriteDropfileNumber(out, user.DailyDownloadLimit());                     // 31 daily download limit
  WriteDropfileLine(out, DashedDate(user.BirthDate()));                    // 32 birth date
  WriteDropfileLine(out, HomeDir);                                         // 33 main directory
  WriteDropfileLine(out, MessageBasePath);                                 // 34 second directory
  WriteDropfileLine(out, NodeConfig.SysopName());                          // 35 sysop's name
  WriteDropfileLine(out, user.UserName());                                 // 36 alias
  WriteDropfileLine(out, "03:00");                                         // 37 event time
  WriteDropfileLine(out, "Y");                                             // 38 error-correcting
  WriteDropfileLine(out, "N");                                             // 39 ANSI non-graphics
  WriteDropfileLine(out, "Y");                                             // 40 record locking
  WriteDropfileLine(out, "7");                                             // 41 default colour
  WriteDropfileLine(out, "0");                                             // 42 time credits
  WriteDropfileLine(out, DashedDate(user.LastCallDate()));                 // 43 last new-files scan
  WriteDropfileLine(out, TimeOfCallLine());                                // 44 time of this call
  WriteDropfileLine(out, user.LastCallTime());                             // 45 time of previous call
  WriteDropfileLine(out, "32768");                                         // 46 files per day
  WriteDropfileNumber(out, user.DownloadedTodayK());                       // 47 files downloaded today
  WriteDropfileNumber(out, user.UploadCount());                            // 48 KB uploaded
  WriteDropfileNumber(out, user.DownloadCount());                          // 49 KB downloaded
  WriteDropfileLine(out, "User");                                          // 50 user comment
  WriteDropfileLine(out, "0");                                             // 51 doors opened
  WriteDropfileNumber(out, user.MessagesPosted());                         // 52 messages left
  CloseDropfile(out);
}

}  // namespace

void ProgramMain() {
  KitInit();
  KitStartup();
  StopUnlessNodeFilesRead("PcEdoor.Da0 to Door.Sys ver 1.0");
  WriteDoorSys();
  platform::Halt(0);
}
