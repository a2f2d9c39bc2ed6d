// The part of the run time every platform shares: the head of the exit
// chain, the exit code and the error address, halts, and the one-line
// message for an error still pending after the chain. Each platform runs the
// chain itself (its jump back into the loop differs) and provides the jump.
#pragma once
#include "platform/runtime.h"

namespace platform {

struct ExitChainState {
  ExitStep exitStep;
  int16_t exitCode;
  uint32_t errorAddress;  // non-zero exactly while a run-time error is pending
};
extern ExitChainState exitChain;

// The hook SetHangupHook installed; null when none is (a run starts without
// one).
HangupHook GetHangupHook();

// Back to the platform's exit-chain loop (a halt, a run-time error).
[[noreturn]] void JumpToExitChain();

// A run-time error `code` at `address` (never 0): recorded, then the jump.
[[noreturn]] void EndWithRunError(uint8_t code, uint32_t address);

// "Runtime error N at SSSS:OOOO." for the pending error, into `line` (room
// for 40 characters); returns its length.
uint16_t FormatPendingError(char* line);

}  // namespace platform
