// A fresh emulated PC on a fixed clock for each test: no devices, every
// vector at its BIOS default, time moving only when the test or a platform
// wait lets it (platform/host/host_machine.h, host_screen.h). TearDown puts
// the machine back to power-on, so no test leaves a device for the next.
#pragma once
#include <gtest/gtest.h>

namespace machine_fixture {

// A date and time of day for the fixed clock.
struct ClockStart {
  int year, month, day, hour, minute, second, hundredths;
};
constexpr ClockStart kMarch2026Noon = {2026, 3, 1, 12, 0, 0, 0};
constexpr ClockStart kJanuary1997Noon = {1997, 1, 5, 12, 0, 0, 0};

// The machine at power-on with the clock fixed at `start`.
void FreshMachine(const ClockStart& start = kMarch2026Noon);

}  // namespace machine_fixture

class FixedClockMachineTest : public ::testing::Test {
 protected:
  void SetUp() override { machine_fixture::FreshMachine(); }
  void TearDown() override;
};
