// How long characters take on a serial line: each is a start bit, its data
// bits, a parity bit if any and its stop bits, sent at `baud` bits per
// second. Rounded up to whole microseconds, the step the emulated UART and
// FOSSIL count in.
#pragma once
#include <cstdint>

constexpr unsigned kBits8N1 = 1 + 8 + 1;

constexpr uint64_t CharacterMicros(unsigned bits, unsigned baud, unsigned count = 1) {
  return (uint64_t{count} * bits * 1000000u + baud - 1) / baud;
}

constexpr uint64_t kChar9600 = CharacterMicros(kBits8N1, 9600);      // 1041.7 us
constexpr uint64_t kChar115200 = CharacterMicros(kBits8N1, 115200);  // 86.8 us
static_assert(kChar9600 == 1042 && kChar115200 == 87, "10 bits at 9600 and 115200 bit/s, rounded up");

// The same time unrounded, for checks of the models' timing to within a
// microsecond.
constexpr double kExactChar9600 = kBits8N1 * 1e6 / 9600;
