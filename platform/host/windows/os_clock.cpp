// The host's clock on Windows: the local time, the performance counter and
// Sleep (at the 1 ms timer resolution the process entry asks for).
#include "platform/host/os_clock.h"

#include "platform/host/windows/windows_api.h"

namespace platform {
namespace host {

OsLocalTime OsLocalTimeNow() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return OsLocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

uint64_t OsMonotonicNanoseconds() {
  static const uint64_t frequency = [] {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return static_cast<uint64_t>(f.QuadPart);
  }();
  LARGE_INTEGER count{};
  QueryPerformanceCounter(&count);
  uint64_t ticks = static_cast<uint64_t>(count.QuadPart);
  // Seconds and the rest apart, so the product cannot overflow.
  return ticks / frequency * 1000000000u + ticks % frequency * 1000000000u / frequency;
}

void OsSleepMilliseconds(uint64_t milliseconds) {
  while (milliseconds > 0) {
    DWORD slice = milliseconds > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(milliseconds);
    Sleep(slice);
    milliseconds -= slice;
  }
}

}  // namespace host
}  // namespace platform
