#include "platform/common/exit_chain.h"

#include "platform/screen.h"

namespace platform {
namespace {

uint16_t AppendText(char* line, uint16_t n, const char* text) {
  while (*text) line[n++] = *text++;
  return n;
}

uint16_t AppendHex4(char* line, uint16_t n, uint16_t value) {
  for (int shift = 12; shift >= 0; shift -= 4) {
    uint8_t digit = static_cast<uint8_t>((value >> shift) & 0xF);
    line[n++] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
  }
  return n;
}

HangupHook hangupHook = nullptr;

}  // namespace

ExitChainState exitChain = {nullptr, 0, 0, false, false};

void SetHangupHook(HangupHook hook) { hangupHook = hook; }
HangupHook GetHangupHook() { return hangupHook; }

ExitStep GetExitStep() { return exitChain.exitStep; }
void SetExitStep(ExitStep step) { exitChain.exitStep = step; }
int16_t GetExitCode() { return exitChain.exitCode; }
void SetExitCode(int16_t code) { exitChain.exitCode = code; }
uint32_t GetErrorAddress() { return exitChain.errorAddress; }
void SetErrorAddress(uint32_t address) { exitChain.errorAddress = address; }

void Halt(uint16_t code) {
  exitChain.exitCode = static_cast<int16_t>(code);
  exitChain.errorAddress = 0;
  JumpToExitChain();
}

void EndWithRunError(uint8_t code, uint32_t address) {
  exitChain.exitCode = code;
  exitChain.errorAddress = address;
  JumpToExitChain();
}

void RunMainAndExitChain(void (*mainLogic)()) {
  if (!exitChain.mainStarted) {
    exitChain.mainStarted = true;
    mainLogic();
    exitChain.exitCode = 0;
    exitChain.errorAddress = 0;
  }
  exitChain.mainEnded = true;
  // Each step is taken off the head before it runs; a step that installed
  // itself puts back the one it displaced. A halt inside a step jumps back
  // to the platform, which calls in again, and the chain goes on.
  while (exitChain.exitStep != nullptr) {
    ExitStep step = exitChain.exitStep;
    exitChain.exitStep = nullptr;
    step();
  }
  if (exitChain.errorAddress != 0) {
    // "Runtime error N at SSSS:OOOO." for an error no exit step reported.
    char line[40];
    WriteStdOutLine(line, FormatPendingError(line));
  }
}

uint16_t FormatPendingError(char* line) {
  uint16_t n = AppendText(line, 0, "Runtime error ");
  char digits[5];
  uint16_t count = 0;
  uint16_t code = static_cast<uint16_t>(exitChain.exitCode);
  do {
    digits[count++] = static_cast<char>('0' + code % 10);
    code = static_cast<uint16_t>(code / 10);
  } while (code != 0);
  while (count > 0) line[n++] = digits[--count];
  n = AppendText(line, n, " at ");
  n = AppendHex4(line, n, static_cast<uint16_t>(exitChain.errorAddress >> 16));
  line[n++] = ':';
  n = AppendHex4(line, n, static_cast<uint16_t>(exitChain.errorAddress));
  line[n++] = '.';
  return n;
}

}  // namespace platform
