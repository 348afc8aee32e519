#pragma once
// Gathering NEON comparisons into bits, private to the buffered counter sum (counter_sum.h): what
// SSE2 does in one instruction for 16 bytes, NEON does for a block of 64 in a few.

#include <arm_neon.h>

#include <cstdint>

namespace molven {

/// Bit i of the result: byte i of the 64 bytes that `hits` holds in order is marked (all ones;
/// every other byte all zeros).
inline std::uint64_t bitsOf(const uint8x16_t (&hits)[4]) {
  static constexpr std::uint8_t kWeights[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                                1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x16_t weights = vld1q_u8(kWeights);
  // each byte its bit within its eight, and three pairwise sums gather each eight into one byte
  const uint8x16_t low = vpaddq_u8(vandq_u8(hits[0], weights), vandq_u8(hits[1], weights));
  const uint8x16_t high = vpaddq_u8(vandq_u8(hits[2], weights), vandq_u8(hits[3], weights));
  const uint8x16_t fours = vpaddq_u8(low, high);
  return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(fours, fours)), 0);
}

}  // namespace molven
