// Opening a file that the BBS or another node may hold for a moment: the
// open is tried 21 times (the first and 20 retries), one timer tick apart.
#pragma once
#include "platform/dos_files.h"

typedef void (*OpenOperation)(platform::RecordFile& file, uint16_t recordSize);

enum : uint8_t { kOpenAttempts = 21 };

// Runs `open` until its I/O result is 0, at most kOpenAttempts times; before
// each retry it waits for the timer tick to change (about 55 ms), giving the
// time slice away meanwhile, so that a lock another node holds for a moment
// is waited out. False when every attempt failed; the I/O result of the last
// attempt has then been taken.
bool OpenWithAttempts(platform::RecordFile& file, OpenOperation open, uint16_t recordSize);

// Waits until the timer tick has changed once, giving the time slice away
// while it waits. Bounded: a timer that stands still costs a limited number
// of releases, never a hang.
void WaitForNextTick();
