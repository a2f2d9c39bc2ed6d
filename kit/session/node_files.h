// Reading the node files into their images at start-up and writing them back
// at every exit.
#pragma once
#include "kit/base/session_state.h"

// The node-file names HomeDir gives do not fit DOS's 79-character names, so
// neither file was opened (a cut name would be another file).
extern bool HomeDirTooLong;

// Reads HomeDir + "PCEDOOR.DA" + Node into NodeRecord and takes the session
// values from it; success shows in NodeRecordRead.
void ReadNodeRecord();
// Reads HomeDir + "EXPRESS.CF" + Node into NodeConfig; sets NodeConfigRead.
void ReadNodeConfig();
// Both, in that order: how the session's files are read unless a door names
// a dropfile.
void ReadNodeFiles();
// Writes back each image that was read (none for a session from a door's
// dropfile), to the name it was read from, in place: PCEDOOR.DA<n> is cut to
// its 1704 bytes only after they are written.
void WriteBackNodeFiles();
// Both images all zero, HomeDirTooLong clear and no file bound, as at
// program start.
void ResetNodeFiles();
