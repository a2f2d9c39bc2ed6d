// The booth's tally, a file every node shares (BOOTH.DAT in the door's
// folder, or the file the door's first argument names): one record of
// three 32-bit counters, little-endian, the votes for each choice. A
// missing or short file counts as no votes yet.
#pragma once
#include "gantry/door.h"

enum : uint8_t { kChoiceCount = 3 };

struct Tally {
  uint32_t Votes[kChoiceCount];
};

// The tally with one more vote for `choice` (0 to 2), read and written
// under one open, so no other node's vote is lost; kNoVote reads it only.
// False when other nodes held the file through every attempt or the write
// failed.
const uint8_t kNoVote = kChoiceCount;
bool AddVote(const char* name, uint8_t choice, Tally& tally);
