// How time moves for the machine's devices. A clocked device tells when its
// next event falls due and can be brought up to a moment; the machine works
// through every event in order, delivering interrupts after each one, so an
// interrupt is taken at the moment it would have been, even when the program
// looks only later. This happens at the defined points only: after a port
// access, when interrupts are enabled again, and inside the platform's waits.
#pragma once
#include <cstdint>

#include "platform/host/devices/line_backend.h"

namespace platform {
namespace host {

struct ClockedDevice {
  void* ctx;
  uint64_t (*nextEventAt)(void* ctx);           // kNever when none
  void (*advanceTo)(void* ctx, uint64_t when);  // works through events up to `when`
  LineBackEnd* (*line)(void* ctx);              // its back end, for waits; may return null
  // The program waits (may be null): true when that made an event of the
  // device fall due now.
  bool (*waitCame)(void* ctx) = nullptr;
};

void AddClockedDevice(const ClockedDevice& device);
void RemoveClockedDevice(void* ctx);
void RemoveAllClockedDevices();

// Brings every device up to the machine's time, delivering interrupts as
// they fell due. Nothing happens while the machine is already catching up
// (a handler's own port accesses).
void SyncMachine();
// The same for a device, just before a port access to it: on a new reading
// of the clock, or at the moment the latest reading gave (a reading just
// made, by SpendMachineTime say).
void SyncMachineForPortAccess();
void SyncMachineForPortAccessAtLatestReading();
// The same after a port access: at the moment its device's synchronisation
// gave, when there was one, else on a new reading.
void SyncMachineAfterPortAccess();

// Lets time pass until `when`, event by event: on the fixed clock the
// virtual time moves; on the real clock this waits (in poll, on the lines).
void RunMachineUntil(uint64_t when);

// Waits for the next event of the machine or of a line back end, at most
// until `bound`; never spins. On the real clock it sleeps at least a time
// slice (2 ms) unless a line has input or a byte is on its way in (then it
// wakes when that byte arrives), and the events it slept through are caught
// up in order when it wakes.
void WaitForMachineEvent(uint64_t bound);

// A time-slice release (INT 15h AX=1000h, INT 2Fh AX=1680h), at most until
// `bound`: on the real clock the lines' output leaves first, then the
// multitasker hands the slice back after one slice whatever the machine's
// devices do, at once when a line has input or a byte arrives; a release
// that finds input arrived since the last one looked returns at once. On the
// fixed clock it is WaitForMachineEvent.
void ReleaseTimeSlice(uint64_t bound);

}  // namespace host
}  // namespace platform
