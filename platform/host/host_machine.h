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
// far memory as at power-on (model byte FCh, no configuration table).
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
// at. On DOS the buffer lies in the program's data segment; here it shows in
// far memory at 7000:0100 (ES = 7000h, DI = 0100h; DI = 0 for a buffer of
// more than FF00h bytes) for as long as the call lasts: ReadFarByte and
// WriteFarByte at ES:DI+n reach its byte n, and ResolveFarBuffer maps a
// range to the bytes themselves. A resident handler passes the segment and
// offset it was given (any segment:offset that names the same address will
// do) and the number of bytes it will touch, and gets a pointer to them, or
// null when the range does not lie wholly inside the buffer or no call is
// under way. A nested call shows its own buffer there until it returns.
uint8_t* ResolveFarBuffer(uint16_t segment, uint16_t offset, uint16_t size);
// Whether a CallInterruptWithBuffer is under way (its buffer shown at ES:DI).
bool CallBufferShown();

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
// What either release does: on the real clock the process sleeps one time
// slice (woken at once by input on a line), at most to the next timer tick;
// on the fixed clock the time moves to the machine's next event or tick.
void WaitOutTimeSlice();

// Far memory is the first megabyte, 20-bit addresses wrapping as on an 8086,
// zero at power-on except for:
// - the BIOS ROM (F000:0000 to F000:FFFF), which writes do not change; its
//   model byte at F000:FFFE is FCh (an AT) unless set here;
// - the BIOS data area's timer tick (0040:006C, four bytes, TickCount) and
//   video fields (0040:0049 mode, 004A columns, 004C page size, 0050 page 0
//   cursor column and row from 0, 0063 CRT controller port 3D4h or 3B4h,
//   0084 rows less one), which always read as the machine has them.
void SetBiosModelByte(uint8_t model);

// INT 15h AH=C0h, the system configuration service. By default the machine
// answers as an AT's BIOS does: not supported (carry set, AH=86h, ES:BX as
// they were). With a configuration set, for instance model FCh submodel 04h
// to be a PS/2, the service clears carry and AH and points ES:BX at the
// table in the ROM (F000:E6F5): a length word of 8, the model at offset 2,
// the submodel at offset 3, the rest 0. ResetMachine removes it.
void SetSystemConfiguration(uint8_t model, uint8_t submodel);
void RemoveSystemConfiguration();

}  // namespace host
}  // namespace platform
