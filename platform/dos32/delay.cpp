// A busy delay calibrated against the BIOS tick, as on real-mode DOS: on
// first use the program counts how many turns of the wait loop fit in one
// tick (54.9 ms). The delay runs the same loop, watching a word that never
// changes, so both turns cost the same.
#include "platform/dos32/dos32_platform.h"
#include "platform/interrupt_lock.h"
#include "platform/screen.h"

namespace platform {
namespace {

constexpr uint32_t kTickLow = 0x046C;  // 0040:006C

uint32_t turnsPerMillisecond = 0;
volatile uint16_t steadyWord = 0;

// Turns the loop up to `limit` times while the word at `address` still holds
// `value`; returns the turns made.
__attribute__((noinline)) uint32_t Spin(uint32_t limit, volatile uint16_t* address, uint16_t value) {
  uint32_t turns = 0;
  while (turns < limit && *address == value) ++turns;
  return turns;
}

volatile uint16_t* TickWord() { return reinterpret_cast<volatile uint16_t*>(kTickLow); }

// More turns than a tick takes on any machine this runs on; bounds the
// waits below should the tick stand still after all.
constexpr uint32_t kTurnLimit = 0x10000000;
// Turns per millisecond for a delay asked for with interrupts off, when the
// tick cannot be watched: calibration waits for a later delay.
constexpr uint32_t kUncalibratedTurns = 1000;

bool InterruptsOn() { return (InterruptLock().SavedFlags() & dos32::kInterruptFlag) != 0; }

void Calibrate() {
  // Start at a tick's edge, then count the turns until the next one.
  Spin(kTurnLimit, TickWord(), *TickWord());
  uint32_t turns = Spin(kTurnLimit, TickWord(), *TickWord());
  // 1 tick = 54.9254 ms.
  turnsPerMillisecond = turns * 10 / 549;
  if (turnsPerMillisecond == 0) turnsPerMillisecond = 1;
}

}  // namespace

void Delay(uint16_t milliseconds) {
  if (milliseconds == 0) return;
  if (turnsPerMillisecond == 0 && InterruptsOn()) Calibrate();
  uint32_t turns = turnsPerMillisecond != 0 ? turnsPerMillisecond : kUncalibratedTurns;
  for (uint16_t i = 0; i < milliseconds; ++i) Spin(turns, &steadyWord, steadyWord);
}

}  // namespace platform
