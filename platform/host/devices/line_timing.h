// The line's timing, shared by the emulated UART and the emulated FOSSIL:
// how long a character takes, and when the next byte waiting on the line has
// arrived whole at a receiver that takes one character at a time.
#pragma once
#include <cstdint>

#include "platform/host/devices/line_backend.h"

namespace platform {
namespace host {

// A character's frame: start bit, data bits, an optional parity bit and the
// stop bits, counted in halves (1.5 stop bits go with 5 data bits).
struct CharacterFrame {
  uint8_t dataBits;
  bool parity;
  uint8_t stopHalves;
};

// The time of one character at the rate 115200 / `divisor` (a divisor of 0
// counts as 65536, as the chip's counter does).
uint64_t CharacterNanoseconds(const CharacterFrame& frame, uint16_t divisor);

// A receiver takes the line's bytes one character time each, the next one
// starting when it is there and the receiver is free.
struct LineReceiver {
  uint64_t freeAt = 0;  // when the last character finished arriving

  // When the oldest byte waiting on `line` will have arrived, kNever when
  // none waits.
  uint64_t NextArrivalAt(LineBackEnd* line, uint64_t characterNs) const;
  // Takes that byte off the line as arrived at `at`; false when none waits.
  bool TakeArrival(LineBackEnd* line, uint64_t at, IncomingByte* byte);
};

// How many bytes the machine's receivers have taken off their lines since
// the program started: a wait that sees the count move knows input came.
uint64_t LineArrivalCount();

}  // namespace host
}  // namespace platform
