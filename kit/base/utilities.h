// Small text, number, file, timing and memory routines used across the kit.
#pragma once
#include "kit/base/short_string.h"

Text IntToText(int32_t value, uint8_t width);
int16_t TextToInt(TextView text);
Text TwoDigitText(uint16_t n);
Text LeftText(TextView text, uint8_t n);
inline bool IsDigit(int ch) { return ch >= '0' && ch <= '9'; }
// ASCII letters only; every other byte stays as it is.
inline char UpperChar(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }
Text UpperText(TextView text);

// DOS keeps file names to 79 characters.
const uint8_t kMaxDosNameLength = 79;

// True when DOS reports an entry of that name (cut at 79 characters) that is
// neither a directory nor a volume label.
bool FileExists(TextView name);
// Open mode of later opens of existing files: read/write plus a sharing mode.
void SetShareMode(bool othersMayRead, bool othersMayWrite);
void Pause(uint16_t milliseconds);

// Heap routines that never end the program (under the heap-failure policy
// that ConsoleInit installs).
bool AllocBlock(void*& block, uint16_t size);
void FreeBlock(void*& block, uint16_t size);
// Installs the heap-failure policy: a failed request of non-zero size gives null.
void InstallHeapFailurePolicy();

bool InRange(uint16_t value, uint16_t low, uint16_t high);
