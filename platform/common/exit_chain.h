// The part of the run time every platform shares: the head of the exit
// chain, the exit code and the error address, halts, and the one-line
// message for an error still pending after the chain, and the run itself:
// main logic, exit chain, report. Each platform provides the jump back.
#pragma once
#include "platform/runtime.h"

namespace platform {

struct ExitChainState {
  ExitStep exitStep;
  int16_t exitCode;
  uint32_t errorAddress;  // non-zero exactly while a run-time error is pending
  bool mainStarted;       // the main logic was entered (it runs once)
  bool mainEnded;         // the main logic returned or halted: the exit chain runs
};
extern ExitChainState exitChain;

// The hook SetHangupHook installed; null when none is (a run starts without
// one).
HangupHook GetHangupHook();

// Back to the platform's exit-chain loop (a halt, a run-time error).
[[noreturn]] void JumpToExitChain();

// A run-time error `code` at `address` (never 0): recorded, then the jump.
[[noreturn]] void EndWithRunError(uint8_t code, uint32_t address);

// The program from its start to its end: the main logic, then the exit
// chain, then the one-line report of an error still pending. The platform
// sets its jump target for halts and run-time errors in the frame that calls
// this, and calls it again after every jump back: the run goes on where it
// stood (after the main logic, with the next step of the chain).
void RunMainAndExitChain(void (*mainLogic)());

// "Runtime error N at SSSS:OOOO." for the pending error, into `line` (room
// for 40 characters); returns its length.
uint16_t FormatPendingError(char* line);

}  // namespace platform
