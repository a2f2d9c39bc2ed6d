// DORINFO.DEF, the 12-line dropfile, from the node images and the session state.
#include "programs/dropinfo/dorinfo_def.h"

#include "kit/base/session_state.h"
#include "kit/base/utilities.h"
#include "kit/session/node_files.h"
#include "programs/common/dropfile_writer.h"

namespace {

// Readers of this file take COM0 for a local session and COM1 for the first
// serial port, while PortNumber counts the ports from 0.
Text ComPortLine() {
  Text text;
  text.Assign("COM");
  int32_t port = LocalMode ? 0 : static_cast<int32_t>(NodeConfig.PortNumber()) + 1;
  text.Append(IntToText(port, 0));
  return text;
}

// PortSpeed is kept in hundreds of bits per second; a door sets its port
// from the speed in bits per second, as DOOR.SYS carries it.
Text SpeedLine() {
  int32_t speed = LocalMode ? 0 : static_cast<int32_t>(NodeConfig.PortSpeed()) * 100;
  Text text = IntToText(speed, 0);
  text.Append(" BAUD-R,N,8,1");
  return text;
}

const char* GraphicsLine() {
  if (AnsiOn) return "1";
  return NodeRecord.AltGraphics() ? "2" : "0";
}

}  // namespace

void WriteDorinfoDef() {
  CreateDropfile("DORINFO.DEF");
  WriteDropfileLine(NodeConfig.BoardName());        // 1 name of the BBS
  WriteDropfileLine(NodeConfig.SysopName());        // 2 sysop's first name
  WriteDropfileLine("Sysop");                       // 3 sysop's last name
  WriteDropfileLine(ComPortLine());                 // 4 communications port
  WriteDropfileLine(SpeedLine());                   // 5 speed and line settings
  WriteDropfileLine("0");                           // 6 network type
  WriteDropfileLine(NodeRecord.UserName());         // 7 caller's first name
  WriteDropfileLine("User");                        // 8 caller's last name
  WriteDropfileLine(NodeRecord.UserLocation());     // 9 caller's location
  WriteDropfileLine(GraphicsLine());                // 10 graphics mode
  WriteDropfileNumber(NodeRecord.SecurityLevel());  // 11 security level
  WriteDropfileNumber(MinutesLeft);                 // 12 minutes left
  CloseDropfile();
}
