// Byte output to the caller's port, and clearing both screens. Neither tests
// the carrier nor expands codes: they sit below the output path.
#include "kit/output/byte_output.h"

#include "kit/base/session_state.h"
#include "kit/base/time_slice.h"
#include "kit/comm/driver_table.h"
#include "kit/console/local_console.h"
#include "kit/output/lost_caller.h"
#include "platform/machine.h"
#include "platform/tick.h"

// Clear, then home: ANSI.SYS homes the cursor on ESC[2J, but the terminals
// of today's telnet clients leave it where it was.
constexpr ShortString<11> kClearScreenSequence = {7, {27, '[', '2', 'J', 27, '[', 'H'}};
ShortString<11> ClearScreenSequence = kClearScreenSequence;

void ResetByteOutput() { ClearScreenSequence = kClearScreenSequence; }

namespace {

// A port that takes no character for this long (flow control held for good,
// a transmitter that died) has lost its caller as surely as a dropped
// carrier: the door ends instead of tying up the node.
const uint32_t kStalledPortMilliseconds = 60000;

// What a terminal without ANSI takes as a new page.
const uint8_t kFormFeed = 12;

}  // namespace

void SendByte(uint8_t ch) {
  // While the port is full the time goes to the other tasks; after a minute
  // without room the caller counts as lost, whether or not carrier checking
  // is on.
  uint32_t start = platform::TickCount();
  const uint32_t limit = platform::TicksFor(kStalledPortMilliseconds);
  while (!TransmitReady(KitPort)) {
    // More than the limit, so that a whole minute has passed whatever part
    // of a tick the wait began in.
    if (platform::TickCount() - start > limit) EndForLostCaller();
    GiveUpTimeSlice();
  }
  PutChar(KitPort, ch);
}

void SendBytes(const uint8_t* bytes, uint16_t count) {
  // As many as the port takes at once; a byte it cannot take waits for room
  // as any other.
  while (count > 0) {
    uint16_t taken = PutBlock(KitPort, bytes, count);
    if (taken == 0) {
      SendByte(*bytes);
      taken = 1;
    }
    bytes += taken;
    count = static_cast<uint16_t>(count - taken);
  }
}

void ClearScreen() {
  // A caller without ANSI would see the sequence as junk.
  if (!LocalMode && !AnsiOn) {
    SendByte(kFormFeed);
  } else if (!LocalMode) {
    for (uint8_t i = 0; i < ClearScreenSequence.length; ++i)
      SendByte(static_cast<uint8_t>(ClearScreenSequence.chars[i]));
  }
  LocalClearScreen();
}
