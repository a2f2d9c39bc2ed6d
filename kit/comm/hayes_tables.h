// The three Hayes tables a modem record refers to: modem commands, modem
// responses and numeric result codes. Each is process-wide constant data,
// stored directly after a length-prefixed label and filling a fixed area of
// its capacity, zero after its end marker.
#pragma once
#include "platform/types.h"

template <uint8_t LabelCapacity, uint16_t Capacity>
struct LabelledTable {
  uint8_t labelLength;
  char label[LabelCapacity];
  uint8_t bytes[Capacity];
  static constexpr uint16_t TableCapacity() { return Capacity; }
};

// Commands: entries of (length n, flags, n - 2 characters, command number),
// ended by a length of 0.
extern const LabelledTable<14, 110> HayesCommands;
// Responses: entries of (length n, n - 1 characters, result code), ended by
// a length of 0.
extern const LabelledTable<15, 120> HayesResponses;
// Result codes: 4-byte entries of (numeric code u16, connect speed in units
// of 150 bit/s, result class), ended by a code byte of FFh.
extern const LabelledTable<11, 60> HayesCodes;
