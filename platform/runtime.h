// The program run time: arguments, environment, the chain of exit steps,
// halting and run-time errors. Modelled on a DOS run time: every end of the
// program (a return from the main logic, a halt, a run-time error) runs the
// exit steps newest first, and a halt inside an exit step ends only that step.
#pragma once
#include "platform/types.h"

namespace platform {

typedef void (*ExitStep)();

// Number of command-line arguments after argument zero.
int ArgCount();
// Copies argument `index` (0 is the program's full path) into `buffer`, cut
// at `capacity` bytes and not NUL-terminated; `length` gets the number of
// bytes copied. Returns false when there is no such argument. On DOS the
// command tail and the environment live outside the program's data segment,
// so they are copied on request instead of handed out as pointers.
bool GetArg(int index, char* buffer, uint16_t capacity, uint16_t* length);

// Copies environment entry `index` ("NAME=value", in the order the program
// was given them) into `buffer` as GetArg does. Returns false past the last
// entry.
bool GetEnvEntry(int index, char* buffer, uint16_t capacity, uint16_t* length);

// The head of the exit chain. A step that installs itself saves the step it
// displaces and puts it back when it runs, so the run time calls the steps
// one after another until the head stays empty.
ExitStep GetExitStep();
void SetExitStep(ExitStep step);

// The run time's exit code and the far address (segment:offset) of the
// failing instruction; the address is non-zero exactly while a run-time error
// is pending.
int16_t GetExitCode();
void SetExitCode(int16_t code);
uint32_t GetErrorAddress();
void SetErrorAddress(uint32_t address);

// Ends the program with an exit code: the exit chain runs, then the process
// ends with ExitCode.
[[noreturn]] void Halt(uint16_t code);
// Ends the program with a run-time error: ExitCode := code, ErrorAddress :=
// the caller's address, then as Halt. An error still pending after the exit
// chain is printed as the run time's one-line message.
[[noreturn]] void RunError(uint8_t code);

// What ends the program when the platform learns that the caller has hung
// up (on Linux the SIGHUP a board or a terminal sends): the kit's end for a
// lost caller, which does not return. Without one such an end halts with
// exit code 255, as an interrupted program does.
typedef void (*HangupHook)();
void SetHangupHook(HangupHook hook);

// The heap. GetMem consults the heap-error hook when a request cannot be met:
// the hook answers 0 (fail: run-time error 203), 1 (return null) or 2 (try
// again). Without a hook a failed request is run-time error 203.
typedef int (*HeapErrorHook)(uint16_t size);
void SetHeapErrorHook(HeapErrorHook hook);
void* GetMem(uint16_t size);
void FreeMem(void* block, uint16_t size);

}  // namespace platform

// Every program built on the kit provides its main logic under this name; the
// target's start-up code calls it and then ends the program through the run
// time (as Halt(0) would).
void ProgramMain();
