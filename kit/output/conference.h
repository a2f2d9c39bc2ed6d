// The BBS's conference file CONFER.CFG: one 718-byte record per conference.
#pragma once
#include "kit/base/byte_image.h"

namespace ConferenceLayout {
enum : uint16_t {
  kSize = 718,
  ConferenceName = 0,    // string, capacity 16
  ConferencePath = 17,   // string, capacity 255 (bytes to offset 690 not interpreted)
  HasMessageBase = 691,  // flag
};
}  // namespace ConferenceLayout

struct ConferenceRecordImage {
  uint8_t Bytes[ConferenceLayout::kSize];
  TextView ConferenceName() const { return ImageString(Bytes, ConferenceLayout::ConferenceName, 16); }
  TextView ConferencePath() const { return ImageString(Bytes, ConferenceLayout::ConferencePath, 255); }
  bool HasMessageBase() const { return Bytes[ConferenceLayout::HasMessageBase] != 0; }
};
static_assert(sizeof(ConferenceRecordImage) == 718, "CONFER.CFG record size");

extern ConferenceRecordImage ConferenceRecord;  // the last record read
extern ShortString<79> MessageBasePath;

void ReadConference(uint8_t conference);
// No record read and no message-base path, as at program start.
void ResetConference();
