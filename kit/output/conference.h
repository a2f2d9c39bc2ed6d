// The BBS's conference file CONFER.CFG: one 718-byte record per conference.
#pragma once
#include "kit/base/byte_image.h"

namespace ConferenceLayout {
constexpr uint16_t kSize = 718;
inline constexpr ImageField ConferenceName = StringField("ConferenceName", 0, 16);
// Bytes past the path, up to offset 690, are not interpreted.
inline constexpr ImageField ConferencePath = StringField("ConferencePath", 17, 255);
inline constexpr ImageField HasMessageBase = NumberField("HasMessageBase", 691, FieldType::Flag);

// Every field above, in the order of the record.
inline constexpr ImageField kFields[] = {ConferenceName, ConferencePath, HasMessageBase};
static_assert(FieldsInOrder(kFields, kSize), "CONFER.CFG fields in order, apart, inside the record");
}  // namespace ConferenceLayout

// Each accessor reads its field as the table above describes it.
struct ConferenceRecordImage {
  uint8_t Bytes[ConferenceLayout::kSize];
  auto ConferenceName() const { return ImageValue<ConferenceLayout::ConferenceName>(Bytes); }
  auto ConferencePath() const { return ImageValue<ConferenceLayout::ConferencePath>(Bytes); }
  auto HasMessageBase() const { return ImageValue<ConferenceLayout::HasMessageBase>(Bytes); }
};
static_assert(sizeof(ConferenceRecordImage) == 718, "CONFER.CFG record size");

extern ConferenceRecordImage ConferenceRecord;  // the last record read
extern ShortString<79> MessageBasePath;

void ReadConference(uint8_t conference);
// No record read and no message-base path, as at program start.
void ResetConference();
