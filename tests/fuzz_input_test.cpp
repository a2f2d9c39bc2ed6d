// The fuzz targets' reader of choices: a number range takes as many of the
// fuzzer's bytes as it needs to reach every value in it, the whole 32-bit
// range included.
#include "fuzz/fuzz_input.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct RangeCase {
  uint32_t low, high;
  std::vector<uint8_t> bytes;
  uint32_t expected;
  size_t bytesLeft;
};

TEST(FuzzInput, ARangeReachesItsTopAndTakesTheBytesItNeeds) {
  const RangeCase cases[] = {
      {0, 0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0x55}, 0xFFFFFFFFu, 1},
      {0, 0xFFFF, {0xFF, 0xFF, 0x55}, 0xFFFF, 1},
      {0, 0xFF, {0xFF, 0x55}, 0xFF, 1},
      {10, 20, {0xFF, 0x55}, 10 + 0xFF % 11, 1},
  };
  for (const RangeCase& c : cases) {
    FuzzInput in(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(in.Range(c.low, c.high), c.expected) << c.low << ".." << c.high;
    EXPECT_EQ(in.Left(), c.bytesLeft) << c.low << ".." << c.high;
  }
}

}  // namespace
