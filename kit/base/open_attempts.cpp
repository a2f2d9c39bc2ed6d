#include "kit/base/open_attempts.h"

#include "kit/base/time_slice.h"
#include "platform/tick.h"

namespace {

// Enough releases for any timer that moves; a stopped one ends the wait here.
const uint16_t kMaxReleasesPerTick = 10000;

}  // namespace

void WaitForNextTick() {
  uint32_t start = platform::TickCount();
  for (uint16_t release = 0; release < kMaxReleasesPerTick; ++release) {
    if (platform::TickCount() != start) return;
    GiveUpTimeSlice();
    // A multitasker may hand the slice back at once; then the program
    // waits for the machine's next event itself.
    if (platform::TickCount() != start) return;
    platform::IdleUntilNextEvent();
  }
}

bool OpenWithAttempts(platform::RecordFile& file, OpenOperation open, uint16_t recordSize) {
  for (uint8_t attempt = 0; attempt < kOpenAttempts; ++attempt) {
    if (attempt != 0) WaitForNextTick();
    open(file, recordSize);
    if (platform::IoResult() == 0) return true;
  }
  return false;
}
