// The speaker through channel 2 of the 8253/8254 timer (1.193182 MHz input)
// and the speaker gate bits of port 61h.
#include "platform/machine.h"
#include "platform/screen.h"

namespace platform {
namespace {
constexpr uint32_t kTimerHertz = 1193182;
constexpr uint16_t kTimerControl = 0x43;
constexpr uint16_t kTimerChannel2 = 0x42;
constexpr uint16_t kSpeakerPort = 0x61;
constexpr uint8_t kSpeakerGates = 0x03;  // timer gate and speaker data
}  // namespace

void Sound(uint16_t hertz) {
  // No tone has frequency 0; below 19 Hz the divisor would not fit 16 bits.
  if (hertz == 0) {
    NoSound();
    return;
  }
  uint32_t divisor = kTimerHertz / hertz;
  if (divisor > 0xFFFF) divisor = 0xFFFF;
  OutPort(kTimerControl, 0xB6);  // channel 2, low then high byte, square wave
  OutPort(kTimerChannel2, static_cast<uint8_t>(divisor));
  OutPort(kTimerChannel2, static_cast<uint8_t>(divisor >> 8));
  OutPort(kSpeakerPort, static_cast<uint8_t>(InPort(kSpeakerPort) | kSpeakerGates));
}

void NoSound() { OutPort(kSpeakerPort, static_cast<uint8_t>(InPort(kSpeakerPort) & ~kSpeakerGates)); }

}  // namespace platform
