// The BBS's statistics file BBS.DAT: its first 131-byte record holds the
// board's call counts.
#pragma once
#include "kit/base/byte_image.h"

namespace BbsStatsLayout {
enum : uint16_t {
  kSize = 131,
  TotalCalls = 0,   // s32
  CallsToday = 17,  // u16
};
}  // namespace BbsStatsLayout

struct BbsStatsRecordImage {
  uint8_t Bytes[BbsStatsLayout::kSize];
  int32_t TotalCalls() const { return ImageS32(Bytes, BbsStatsLayout::TotalCalls); }
  uint16_t CallsToday() const { return ImageU16(Bytes, BbsStatsLayout::CallsToday); }
};
static_assert(sizeof(BbsStatsRecordImage) == 131, "BBS.DAT record size");
