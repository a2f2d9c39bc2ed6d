// Host-only view of the emulated PC underneath the kit: where device models
// plug into the I/O bus and the interrupt machinery, and what tests set and
// read.
#pragma once
#include <cstdint>

#include "platform/machine.h"

namespace platform {
namespace host {

// Puts the machine back to its power-on state for a test: no devices on the
// bus, interrupts enabled, every vector at its BIOS default, no interrupt
// hooks or handlers, time-slice counts zero, ANSI driver as by default,
// model byte FCh.
void ResetMachine();

// I/O bus. A device claims `count` ports from `first`; InPort and OutPort on
// them call its handlers with its context. A null reader reads FFh, a null
// writer ignores writes. A claim that overlaps a claimed port is refused
// (false), as two cards answering the same address would not work either.
typedef uint8_t (*PortReader)(void* ctx, uint16_t port);
typedef void (*PortWriter)(void* ctx, uint16_t port, uint8_t value);
bool RegisterIoDevice(uint16_t first, uint16_t count, PortReader read, PortWriter write, void* ctx);
// Removes every device that claims a port in the range.
void UnregisterIoDevice(uint16_t first, uint16_t count);

// Called after every InPort and OutPort, so an interrupt controller can
// deliver what the access raised at that point. Null removes it.
void SetPortAccessHook(void (*hook)(void* ctx), void* ctx);

// The processor's interrupt flag.
bool InterruptsEnabled();
// Called whenever EnableInterrupts or RestoreFlags turns the interrupt flag
// on after it was off, so an interrupt controller can deliver requests that
// waited. Null removes it.
void SetInterruptsEnabledHook(void (*hook)(void* ctx), void* ctx);

// Vector a handler is installed in when none was set: a distinct address in
// the BIOS segment for each vector, as a PC boots with.
FarPointer DefaultVector(uint8_t vector);

// A resident handler for software interrupt `number` (a FOSSIL driver on 14h,
// say): CallInterrupt hands it the registers instead of the built-in answers.
// Null removes it.
typedef void (*InterruptHandler)(void* ctx, Registers& registers);
void SetInterruptHandler(uint8_t number, InterruptHandler handler, void* ctx);

// During a CallInterruptWithBuffer, the program's buffer that ES:DI points
// at: a resident handler passes the ES and DI it was given and the number of
// bytes it will touch, and gets the buffer's bytes, or null when ES:DI and the
// size do not lie inside the buffer the program passed.
uint8_t* ResolveFarBuffer(uint16_t segment, uint16_t offset, uint16_t size);

// Whether interrupt 2Fh AX=1A00h reports a console ANSI driver. By default
// GANTRY_ANSI_DRIVER=1 or 0 decides, else it is installed; a test may set it.
void SetAnsiDriverInstalled(bool installed);
void UseDefaultAnsiDriver();
bool AnsiDriverInstalled();

// Time-slice releases the program made: INT 15h AX=1000h and INT 2Fh AX=1680h.
struct TimeSliceCounts {
  uint32_t int15;
  uint32_t int2F;
};
TimeSliceCounts TimeSliceReleases();

void SetBiosModelByte(uint8_t model);

}  // namespace host
}  // namespace platform
