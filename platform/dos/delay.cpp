// A busy delay calibrated against the BIOS tick: on first use the program
// counts how many turns of the wait loop fit in one tick (54.9 ms). The
// delay runs the same loop, watching a word that never changes, so both
// turns cost the same.
#include "platform/dos/dos_platform.h"
#include "platform/interrupt_lock.h"
#include "platform/machine.h"
#include "platform/screen.h"

namespace platform {
namespace {
constexpr uint16_t kBiosData = 0x0040;
constexpr uint16_t kTickLow = 0x006C;

uint32_t turnsPerMillisecond = 0;
volatile uint16_t steadyWord = 0;

// Turns the loop up to `limit` times while the word at segment:offset still
// holds `value`; returns the turns made.
__attribute__((noinline)) uint32_t Spin(uint32_t limit, uint16_t segment, uint16_t offset, uint16_t value) {
  uint32_t turns = 0;
  while (turns < limit && ReadFarWord(segment, offset) == value) ++turns;
  return turns;
}

// More turns than a tick takes on any machine this runs on; bounds the
// waits below should the tick stand still after all.
constexpr uint32_t kTurnLimit = 0x01000000;
// Turns per millisecond for a delay asked for with interrupts off, when the
// tick cannot be watched: calibration waits for a later delay.
constexpr uint32_t kUncalibratedTurns = 1000;

bool InterruptsOn() { return (InterruptLock().SavedFlags() & dos::kInterruptFlag) != 0; }

void Calibrate() {
  // Start at a tick's edge, then count the turns until the next one.
  uint16_t tick = ReadFarWord(kBiosData, kTickLow);
  Spin(kTurnLimit, kBiosData, kTickLow, tick);
  tick = ReadFarWord(kBiosData, kTickLow);
  uint32_t turns = Spin(kTurnLimit, kBiosData, kTickLow, tick);
  // 1 tick = 54.9254 ms.
  turnsPerMillisecond = turns * 10 / 549;
  if (turnsPerMillisecond == 0) turnsPerMillisecond = 1;
}
}  // namespace

void Delay(uint16_t milliseconds) {
  if (milliseconds == 0) return;
  if (turnsPerMillisecond == 0 && InterruptsOn()) Calibrate();
  uint32_t turns = turnsPerMillisecond != 0 ? turnsPerMillisecond : kUncalibratedTurns;
  uint16_t segment;
  __asm__("movw %%ds, %0" : "=r"(segment));
  for (uint16_t i = 0; i < milliseconds; ++i)
    Spin(turns, segment, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&steadyWord)), steadyWord);
}

}  // namespace platform
