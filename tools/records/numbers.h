// Numbers of the records library: reading them from a field's bytes and
// from a description, and the range each field type can hold.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "tools/records/records.h"

namespace records {

struct NumberRange {
  int64_t low;
  int64_t high;
};
NumberRange RangeOf(FieldType type);

// A whole word as an integer: decimal with an optional minus sign, or hex
// after "0x". False for anything else, including trailing characters and a
// number that does not fit 64 bits.
bool ParseInteger(const std::string& word, int64_t* value);

// A number field's value as written in a description: an integer, and for
// flags also yes/no, true/false, on/off. The range is not checked here.
bool ParseFieldNumber(const std::string& word, FieldType type, int64_t* value);

// The little-endian value of a number field at `offset`, bytes past the end
// of `bytes` reading as zero.
int64_t ReadFieldNumber(const std::vector<uint8_t>& bytes, const Field& field, size_t offset);

}  // namespace records
