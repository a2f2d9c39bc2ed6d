// The two-tone beep a bell character gives on the local speaker.
#include "kit/console/local_console.h"
#include "platform/screen.h"

void LocalBeep() {
  platform::Sound(400);
  platform::Delay(150);
  platform::Sound(300);
  platform::Delay(100);
  platform::NoSound();
}
