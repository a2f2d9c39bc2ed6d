// The session state with the values it holds at program start. A session is
// local until the node record says otherwise, and the carrier is watched and
// the time limit applies unless a switch turns them off.
#include "kit/base/session_state.h"

uint8_t Node = 0;
ShortString<79> HomeDir = {0, {}};
bool NodeRecordRead = false;
bool NodeConfigRead = false;
bool SessionFromDropfile = false;
bool AnsiOn = false;
bool LocalMode = true;
bool CarrierCheck = true;
bool QuietMode = false;
bool TimeLimitOn = true;
int16_t MinutesLeft = 0;
platform::DosTime SessionStart = {0, 0, 0, 0};
bool MonoScreen = false;
uint8_t SavedTextAttr = 0;
uint8_t SavedVideoMode = 0;
NodeRecordImage NodeRecord;
NodeConfigImage NodeConfig;

void ResetSessionState() {
  // The values of the definitions above, for a host that runs several
  // programs in one process.
  Node = 0;
  HomeDir = {};
  NodeRecordRead = false;
  NodeConfigRead = false;
  SessionFromDropfile = false;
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
}
