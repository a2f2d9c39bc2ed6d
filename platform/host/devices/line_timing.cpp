/*
 * Works out how long a serial character lasts and when a line's next byte has fully arrived, and
 * counts the bytes taken.
 */
#include "platform/host/devices/line_timing.h"

#include "platform/host/devices/machine_time.h"

namespace platform {
namespace host {
namespace {

constexpr uint32_t kClockHalfBitsPerSecond = 2 * 115200;
uint64_t arrivals = 0;

}  // namespace

uint64_t CharacterNanoseconds(const CharacterFrame& frame, uint16_t divisor) {
  // Half bits keep one and a half stop bits whole.
  uint32_t halfBits = 2 * (1 + frame.dataBits + (frame.parity ? 1 : 0)) + frame.stopHalves;
  uint64_t counter = divisor == 0 ? 0x10000 : divisor;
  // With 8 data bits, no parity, stopHalves 2 and divisor 1: 20 half bits, 86805 ns.
  return halfBits * 1000000000ull * counter / kClockHalfBitsPerSecond;
}

uint64_t LineReceiver::NextArrivalAt(LineBackEnd* line, uint64_t characterNs) const {
  IncomingByte byte;
  if (line == nullptr || !line->PeekIncoming(&byte)) return kNever;
  // A byte ready before the previous one ended starts only at freeAt.
  uint64_t start = byte.readyAt > freeAt ? byte.readyAt : freeAt;
  return start + characterNs;
}

bool LineReceiver::TakeArrival(LineBackEnd* line, uint64_t at, IncomingByte* byte) {
  if (line == nullptr || !line->PeekIncoming(byte)) return false;
  line->DropIncoming();
  freeAt = at;
  ++arrivals;
  return true;
}

uint64_t LineArrivalCount() { return arrivals; }

}  // namespace host
}  // namespace platform
