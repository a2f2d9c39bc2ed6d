// The BIOS timer tick at 0040:006C, made monotonic: the BIOS sets it back to
// 0 at midnight, so a count lower than the last one read adds a whole day.
#include "platform/tick.h"

#include "platform/interrupt_lock.h"
#include "platform/machine.h"

namespace platform {
namespace {
constexpr uint16_t kBiosData = 0x0040;
constexpr uint16_t kTickLow = 0x006C;
constexpr uint16_t kTickHigh = 0x006E;
constexpr uint32_t kTicksPerDay = 0x001800B0;

// The timer interrupt updates both words: read them with it held off.
uint32_t ReadTickWords() {
  InterruptLock lock;
  return (static_cast<uint32_t>(ReadFarWord(kBiosData, kTickHigh)) << 16) | ReadFarWord(kBiosData, kTickLow);
}

uint32_t lastRaw = 0;
uint32_t daysOffset = 0;
}  // namespace

uint32_t TickCount() {
  uint32_t raw = ReadTickWords();
  if (raw < lastRaw) daysOffset += kTicksPerDay;
  lastRaw = raw;
  return raw + daysOffset;
}

void IdleUntilNextEvent() {
  // HLT waits for the next interrupt (the timer's at the latest) with
  // interrupts on; the flag is put back as it was.
  __asm__ __volatile__("pushfw\n\tsti\n\thlt\n\tpopfw" : : : "memory");
}

}  // namespace platform
