// The door session's clock: the caller's time limit, counted down from the
// session's start, and the inactivity time-out, counted from the last key.
// The input calls run SessionCheck while they wait.
#pragma once
#include "platform/types.h"

// The clock as a program starts with it: not started.
void ResetSessionClock();
// Starts the clock at this moment with the minutes the node record granted,
// the inactivity time-out at its default and no warning given yet.
void StartSessionClock();
// Ends the session when the caller is gone (99), the time is up (98) or no
// key came for the inactivity time (97); gives the warnings before them.
void SessionCheck();
// A key came from the caller or the local keyboard.
void NoteKey();
// The sysop gives the caller `seconds` more (or, negative, takes them),
// though never down to less than a minute left (a caller with less already
// keeps it). The time warnings follow the new time.
void ChangeSessionTime(int32_t seconds);
// `ticks` that count neither against the caller's time nor towards the
// inactivity time-out (the time of a chat that has just ended); counts as
// a notice, so an input call shows its line again below the chat.
void LeaveOutOfSession(uint32_t ticks);
// Whole seconds as ticks at 18.2 a second, rounded up; in 32 bits for every
// time a 16-bit count of seconds holds.
uint32_t TicksForSeconds(uint32_t seconds);
// How many warnings (and chats) the session has shown so far: an input
// call that sees it change draws its prompt again below them.
uint16_t SessionNoticeCount();
