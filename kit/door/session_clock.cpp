// The door session's clock. Times are kept in timer ticks (about 18.2 a
// second), which never go back, not even at midnight.
#include "kit/door/session_clock.h"

#include "gantry/door.h"
#include "kit/base/session_state.h"
#include "kit/comm/driver_table.h"
#include "kit/output/lost_caller.h"
#include "platform/tick.h"

namespace {

const uint16_t kDefaultInactivitySeconds = 300;
const uint16_t kInactivityWarningSeconds = 60;
// The sysop's Down key takes time only down to this much left.
const int32_t kLeastSecondsLeft = 60;

// The time warnings, the last first: a session that starts with less than
// two minutes gets only the ones still ahead of it.
struct TimeWarning {
  uint16_t Seconds;
  const char* Text;
};
const TimeWarning kTimeWarnings[] = {
    {60, "You have 1 minute left."},
    {120, "You have 2 minutes left."},
};
const uint8_t kTimeWarningCount = sizeof kTimeWarnings / sizeof kTimeWarnings[0];

struct SessionClock {
  uint32_t StartTick;          // moved on by the ticks the session does not count (a chat)
  int32_t ExtraSeconds;        // given (or taken) by the sysop
  uint32_t InactiveSinceTick;  // the last key, or the time-out's setting when later
  uint16_t InactivitySeconds;
  uint8_t TimeWarningsDue;  // the first ones of kTimeWarnings are still to come
  bool InactivityWarned;
  uint16_t Notices;
};
SessionClock Clock;

// Ticks back to whole seconds, at the 18.2 a second of TicksForSeconds.
uint32_t SecondsForTicks(uint32_t ticks) { return ticks / 182 * 10 + ticks % 182 * 10 / 182; }

uint32_t TicksSince(uint32_t tick) { return platform::TickCount() - tick; }

void ShowNotice(const char* text) {
  ++Clock.Notices;
  SendNewLine();
  SendLine(text);
}

[[noreturn]] void EndSession(const char* text, uint16_t exitCode) {
  ShowNotice(text);
  EndDoor(exitCode);
}

void CheckTimeLimit() {
  if (!TimeLimitApplies()) return;
  int32_t left = SessionSecondsLeft();
  if (left <= 0) EndSession("Your time is up.", kExitTimeUp);
  // The nearest warning is shown; those before it, passed meanwhile, are dropped.
  for (uint8_t i = 0; i < Clock.TimeWarningsDue; ++i) {
    if (left <= kTimeWarnings[i].Seconds) {
      Clock.TimeWarningsDue = i;
      ShowNotice(kTimeWarnings[i].Text);
      return;
    }
  }
}

uint16_t InactivityWarningAt() {
  uint16_t timeout = Clock.InactivitySeconds;
  uint16_t before = timeout > 2 * kInactivityWarningSeconds ? kInactivityWarningSeconds : timeout / 2;
  return static_cast<uint16_t>(timeout - before);
}

void CheckInactivity() {
  if (Clock.InactivitySeconds == 0) return;
  uint32_t idle = TicksSince(Clock.InactiveSinceTick);
  if (idle >= TicksForSeconds(Clock.InactivitySeconds))
    EndSession("No key for too long: the session has ended.", kExitInactive);
  if (!Clock.InactivityWarned && idle >= TicksForSeconds(InactivityWarningAt())) {
    Clock.InactivityWarned = true;
    ShowNotice("Are you still there? Press a key, or the session ends.");
  }
}

}  // namespace

// Member by member, as StartSessionClock sets them: a whole-struct
// assignment may write the padding, which a fresh program has zero.
void ResetSessionClock() {
  Clock.StartTick = 0;
  Clock.ExtraSeconds = 0;
  Clock.InactiveSinceTick = 0;
  Clock.InactivitySeconds = 0;
  Clock.TimeWarningsDue = 0;
  Clock.InactivityWarned = false;
  Clock.Notices = 0;
}

void StartSessionClock() {
  Clock.StartTick = platform::TickCount();
  Clock.ExtraSeconds = 0;
  Clock.InactiveSinceTick = Clock.StartTick;
  Clock.InactivitySeconds = kDefaultInactivitySeconds;
  Clock.TimeWarningsDue = kTimeWarningCount;
  Clock.InactivityWarned = false;
  Clock.Notices = 0;
}

void SessionCheck() {
  if (!LocalMode && CarrierCheck && !CarrierDetect(KitPort)) EndForLostCaller();
  CheckTimeLimit();
  CheckInactivity();
}

void NoteKey() {
  Clock.InactiveSinceTick = platform::TickCount();
  Clock.InactivityWarned = false;
}

uint16_t SessionNoticeCount() { return Clock.Notices; }

// 18.2 ticks a second (the timer's 18.2065 made the session 0.04 % longer at
// most).
uint32_t TicksForSeconds(uint32_t seconds) { return (seconds * 182 + 9) / 10; }

bool TimeLimitApplies() { return TimeLimitOn && NodeRecordRead; }

int32_t SessionSecondsLeft() {
  int32_t granted = static_cast<int32_t>(MinutesLeft) * 60 + Clock.ExtraSeconds;
  if (!TimeLimitApplies()) return granted;
  return granted - static_cast<int32_t>(SecondsForTicks(TicksSince(Clock.StartTick)));
}

int16_t SessionMinutesLeft() {
  int32_t seconds = SessionSecondsLeft();
  // Whole minutes left, so a caller told "1" has at least one.
  return static_cast<int16_t>(seconds >= 0 ? seconds / 60 : -((59 - seconds) / 60));
}

void ChangeSessionTime(int32_t seconds) {
  int32_t left = SessionSecondsLeft();
  int32_t wanted = left + seconds;
  if (seconds < 0 && wanted < kLeastSecondsLeft) wanted = left > kLeastSecondsLeft ? kLeastSecondsLeft : left;
  Clock.ExtraSeconds += wanted - left;
  // The warnings follow the new time: those it puts ahead again come again;
  // one it has passed comes at the next check, as the nearest passed one.
  uint8_t ahead = 0;
  for (uint8_t i = 0; i < kTimeWarningCount; ++i)
    if (wanted > kTimeWarnings[i].Seconds) ahead = static_cast<uint8_t>(i + 1);
  if (ahead > Clock.TimeWarningsDue) Clock.TimeWarningsDue = ahead;
}

void LeaveOutOfSession(uint32_t ticks) {
  Clock.StartTick += ticks;
  NoteKey();
  // The chat's lines went out below the door's: an input call waiting
  // draws its line again, as after a warning.
  ++Clock.Notices;
}

void SetInactivityTimeout(uint16_t seconds) {
  // A new time-out counts from now: a shorter one set long after the last
  // key must not end the session at once, without its warning.
  Clock.InactiveSinceTick = platform::TickCount();
  Clock.InactivitySeconds = seconds;
  Clock.InactivityWarned = false;
}

uint16_t InactivityTimeout() { return Clock.InactivitySeconds; }
