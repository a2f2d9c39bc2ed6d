// The session state with the values it holds at program start, each named
// once: the definitions start from them and ResetSessionState puts them back
// (for a host that runs several programs in one process). A session is local
// until the node record says otherwise, and the carrier is watched and the
// time limit applies unless a switch turns them off.
#include "kit/base/session_state.h"

namespace {

const uint8_t kStartNode = 0;
const ShortString<79> kStartHomeDir = {};  // every character zero
const bool kStartAnsiOn = false;
const bool kStartLocalMode = true;
const bool kStartCarrierCheck = true;
const bool kStartQuietMode = false;
const bool kStartTimeLimitOn = true;
const int16_t kStartMinutesLeft = 0;
const platform::DosTime kStartSessionStart = {0, 0, 0, 0};
const bool kStartMonoScreen = false;
const uint8_t kStartTextAttr = 0;
const uint8_t kStartVideoMode = 0;
// No node file read yet, none from a dropfile.
const bool kStartRead = false;

}  // namespace

uint8_t Node = kStartNode;
ShortString<79> HomeDir = kStartHomeDir;
bool NodeRecordRead = kStartRead;
bool NodeConfigRead = kStartRead;
bool SessionFromDropfile = kStartRead;
bool AnsiOn = kStartAnsiOn;
bool LocalMode = kStartLocalMode;
bool CarrierCheck = kStartCarrierCheck;
bool QuietMode = kStartQuietMode;
bool TimeLimitOn = kStartTimeLimitOn;
int16_t MinutesLeft = kStartMinutesLeft;
platform::DosTime SessionStart = kStartSessionStart;
bool MonoScreen = kStartMonoScreen;
uint8_t SavedTextAttr = kStartTextAttr;
uint8_t SavedVideoMode = kStartVideoMode;
NodeRecordImage NodeRecord;
NodeConfigImage NodeConfig;

void ResetSessionState() {
  Node = kStartNode;
  HomeDir = kStartHomeDir;
  NodeRecordRead = kStartRead;
  NodeConfigRead = kStartRead;
  SessionFromDropfile = kStartRead;
  AnsiOn = kStartAnsiOn;
  LocalMode = kStartLocalMode;
  CarrierCheck = kStartCarrierCheck;
  QuietMode = kStartQuietMode;
  TimeLimitOn = kStartTimeLimitOn;
  MinutesLeft = kStartMinutesLeft;
  SessionStart = kStartSessionStart;
  MonoScreen = kStartMonoScreen;
  SavedTextAttr = kStartTextAttr;
  SavedVideoMode = kStartVideoMode;
}
