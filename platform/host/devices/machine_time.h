// The emulated machine's time in nanoseconds, taken from the host's clock.
// It never goes back (a clock fixed anew at zero carries on from where the
// machine was), and on the fixed clock it can stand between milliseconds, so
// a wait can stop exactly at the next character.
#pragma once
#include <cstdint>

namespace platform {
namespace host {

constexpr uint64_t kNever = ~static_cast<uint64_t>(0);

uint64_t MachineNanoseconds();
// The moment the latest MachineNanoseconds gave (while catching up, the
// event's): for a device access right after the machine was synchronised,
// without reading the host's clock again.
uint64_t LatestMachineNanoseconds();

// The host's monotonic clock as the latest reading for the machine's time
// on the real clock found it, in nanoseconds (0 before any reading).
uint64_t LatestHostReading();

// On the fixed clock: moves the virtual time on to `when` (nothing happens
// for a time already past). On the real clock: nothing.
void MoveFixedClockTo(uint64_t when);

// The processor spends `nanoseconds` (a bus read that takes machine time,
// as an ISA read does): on the fixed clock the virtual time moves on, on
// the real clock the machine's time runs that much ahead of the host's.
// While the machine catches up (a handler runs) the moment the handler
// sees moves on, and the machine's time is at least there afterwards.
void SpendMachineTime(uint64_t nanoseconds);

// While the machine catches up with time that has passed, devices see the
// moment of the event being worked through instead of the clock.
void BeginCatchUpAt(uint64_t when);
void EndCatchUp();
bool CatchingUp();

}  // namespace host
}  // namespace platform
