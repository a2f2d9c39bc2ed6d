// The BBS's statistics file BBS.DAT: its first 131-byte record holds the
// board's call counts.
#pragma once
#include "kit/base/byte_image.h"

namespace BbsStatsLayout {
constexpr uint16_t kSize = 131;
inline constexpr ImageField TotalCalls = NumberField("TotalCalls", 0, FieldType::S32);
inline constexpr ImageField CallsToday = NumberField("CallsToday", 17, FieldType::U16);

// Every field above, in the order of the record.
inline constexpr ImageField kFields[] = {TotalCalls, CallsToday};
static_assert(FieldsInOrder(kFields, kSize), "BBS.DAT fields in order, apart, inside the record");
}  // namespace BbsStatsLayout

// Each accessor reads its field as the table above describes it.
struct BbsStatsRecordImage {
  uint8_t Bytes[BbsStatsLayout::kSize];
  auto TotalCalls() const { return ImageValue<BbsStatsLayout::TotalCalls>(Bytes); }
  auto CallsToday() const { return ImageValue<BbsStatsLayout::CallsToday>(Bytes); }
};
static_assert(sizeof(BbsStatsRecordImage) == 131, "BBS.DAT record size");
