// Byte output to the caller's port, and clearing both screens. Neither tests
// the carrier nor expands codes: they sit below the output path.
#include "kit/output/byte_output.h"

#include "kit/comm/driver_table.h"
#include "kit/console/local_console.h"
#include "kit/session/session_state.h"
#include "platform/machine.h"

ShortString<11> ClearScreenSequence = {4, {27, '[', '2', 'J'}};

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

void SendByte(uint8_t ch) {
  // No time limit: a port that never drains keeps the program here, handing
  // its time to the other tasks.
  while (!TransmitReady(KitPort)) GiveUpTimeSlice();
  PutChar(KitPort, ch);
}

void ClearScreen() {
  // The caller gets the sequence whether or not ANSI output is on.
  if (!LocalMode) {
    for (uint8_t i = 0; i < ClearScreenSequence.length; ++i)
      SendByte(static_cast<uint8_t>(ClearScreenSequence.chars[i]));
  }
  LocalClearScreen();
}
