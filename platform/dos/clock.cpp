// Date and time of day from DOS (interrupt 21h, functions 2Ah and 2Ch).
#include "platform/clock.h"

#include "platform/dos/dos_platform.h"

namespace platform {

DosDate GetDate() {
  Registers r = dos::DosRegisters(0x2A00);
  CallInterrupt(0x21, r);
  DosDate date;
  date.year = r.cx;
  date.month = static_cast<uint8_t>(r.dx >> 8);
  date.day = static_cast<uint8_t>(r.dx);
  date.dayOfWeek = static_cast<uint8_t>(r.ax);
  return date;
}

DosTime GetTime() {
  Registers r = dos::DosRegisters(0x2C00);
  CallInterrupt(0x21, r);
  DosTime time;
  time.hour = static_cast<uint8_t>(r.cx >> 8);
  time.minute = static_cast<uint8_t>(r.cx);
  time.second = static_cast<uint8_t>(r.dx >> 8);
  time.hundredths = static_cast<uint8_t>(r.dx);
  return time;
}

}  // namespace platform
