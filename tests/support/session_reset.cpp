#include "support/session_reset.h"

#include <cstring>

#include "kit/session/command_line.h"
#include "kit/session/node_files.h"
#include "kit/session/session_state.h"
#include "kit/session/startup.h"

namespace session_reset {

void ResetSessionState() {
  Node = 0;
  HomeDir.Clear();
  NodeRecordRead = false;
  NodeConfigRead = false;
  HomeDirTooLong = false;
  AnsiOn = false;
  LocalMode = true;
  CarrierCheck = true;
  QuietMode = false;
  TimeLimitOn = true;
  MinutesLeft = 0;
  SessionStart = platform::DosTime{0, 0, 0, 0};
  MonoScreen = false;
  SavedTextAttr = 0;
  SavedVideoMode = 0;
  std::memset(NodeRecord.Bytes, 0, sizeof NodeRecord.Bytes);
  std::memset(NodeConfig.Bytes, 0, sizeof NodeConfig.Bytes);
  ArgumentBuffer.Clear();
  DisplayColour1 = 0;
  DisplayColour2 = 4;
  DisplayColour3 = 15;
}

}  // namespace session_reset
