// The kit's session state: global to the program, set at start-up from the
// command line and the node files, read by every part of the kit.
#pragma once
#include "kit/base/node_images.h"
#include "kit/base/short_string.h"
#include "platform/clock.h"

extern uint8_t Node;                    // node number, from -N
extern ShortString<79> HomeDir;         // BBS home directory, ends in a separator unless empty
extern bool NodeRecordRead;             // NodeRecord holds PCEDOOR.DA<n>, or a door's dropfile
extern bool NodeConfigRead;             // NodeConfig holds EXPRESS.CF<n>, or a door's dropfile
extern bool SessionFromDropfile;        // the node images were filled from a door's dropfile
extern bool AnsiOn;                     // colour sequences are produced
extern bool LocalMode;                  // no port: output to the local screen only
extern bool CarrierCheck;               // the carrier is tested before each output
extern bool QuietMode;                  // BEL characters do not reach the local screen
extern bool TimeLimitOn;                // the caller's time limit applies
extern int16_t MinutesLeft;             // minutes left for this call
extern platform::DosTime SessionStart;  // time of day when the node record was read
extern bool MonoScreen;                 // the screen was in monochrome text mode at start
extern uint8_t SavedTextAttr;           // screen attribute at start-up
extern uint8_t SavedVideoMode;          // video mode at start-up

// Every value above back to what a program starts with.
void ResetSessionState();

// The node files' images; ResetNodeFiles clears them.
extern NodeRecordImage NodeRecord;  // image of PCEDOOR.DA<n>
extern NodeConfigImage NodeConfig;  // image of EXPRESS.CF<n>
