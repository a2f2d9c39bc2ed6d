#include "kit/base/time_slice.h"

#include "platform/machine.h"

namespace {

// The release-time-slice calls: one for DOS multitaskers, one for Windows
// and the other DOS multitaskers that answer the multiplex interrupt.
struct TimeSliceCall {
  uint8_t Interrupt;
  uint16_t Function;
};
const TimeSliceCall kTimeSliceCalls[] = {{0x15, 0x1000}, {0x2F, 0x1680}};

}  // namespace

void GiveUpTimeSlice() {
  // Both are issued every time, whichever multitasker is there; neither answer matters.
  for (const TimeSliceCall& call : kTimeSliceCalls) {
    platform::Registers registers = {};
    registers.ax = call.Function;
    platform::CallInterrupt(call.Interrupt, registers);
  }
}
