// The PC speaker. Nothing is heard on the host; every tone goes into a log
// with its start and length on the host's clock, so tests can check what a
// program sounded and for how long.
#include "platform/host/host_clock.h"
#include "platform/host/host_screen.h"
#include "platform/screen.h"

namespace platform {
namespace host {
namespace {

struct SpeakerState {
  std::vector<Tone> log;
  bool sounding = false;  // the last entry of the log is still on
};
SpeakerState speaker;

void EndCurrentTone() {
  if (!speaker.sounding) return;
  Tone& tone = speaker.log.back();
  tone.durationMs = static_cast<uint32_t>(HostMilliseconds() - tone.startMs);
  speaker.sounding = false;
}

}  // namespace

// A tone still sounding is reported with its length so far.
const std::vector<Tone>& ToneLog() {
  if (speaker.sounding) {
    Tone& tone = speaker.log.back();
    tone.durationMs = static_cast<uint32_t>(HostMilliseconds() - tone.startMs);
  }
  return speaker.log;
}

void ClearToneLog() {
  speaker.log.clear();
  speaker.sounding = false;
}

}  // namespace host

void Sound(uint16_t hertz) {
  host::EndCurrentTone();
  host::speaker.log.push_back(host::Tone{hertz, static_cast<uint32_t>(host::HostMilliseconds()), 0});
  host::speaker.sounding = true;
}

void NoSound() { host::EndCurrentTone(); }

}  // namespace platform
