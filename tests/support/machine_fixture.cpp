/*
 * Resets the emulated PC and then fixes its clock at the given start, and resets it again after
 * each fixture test.
 */
#include "support/machine_fixture.h"

#include "platform/host/host_machine.h"
#include "platform/host/host_screen.h"

namespace machine_fixture {

void FreshMachine(const ClockStart& start) {
  platform::host::ResetMachine();
  platform::host::SetFixedClock(start.year, start.month, start.day, start.hour, start.minute, start.second,
                                start.hundredths);
}

}  // namespace machine_fixture

void FixedClockMachineTest::TearDown() { platform::host::ResetMachine(); }
