// Counter-based random streams for seeded runs: one stream per block of histories,
// addressed by the seed and the block's index, so that a block draws the same numbers
// whichever worker runs it and in whatever order.
//
// The generator is Philox4x32-10 (Salmon, Moraes, Dror and Shaw, "Parallel random
// numbers: as easy as 1, 2, 3", SC11, 2011): a keyed bijection of a 128-bit counter.
// The seed is the 64-bit key; the block index fills the upper half of the counter and
// the draw number its lower half. Two blocks of one seed therefore never share a
// counter value, and two seeds are two keys of the cipher: their outputs are
// statistically independent.
//
// Each output word gives two 14-bit values, so that a stream yields the same kind of
// deviates as the fixed lagged-Fibonacci sequence (table values 0..16383, deviate
// m / 16384.1) and the transport samples exactly the same distributions with either.
#pragma once

#include <Random123/philox.h>

#include <array>
#include <cstdint>

#include "foundation/lagged_fibonacci.h"

namespace drevik {

class PhiloxStream {
 public:
  PhiloxStream(std::uint64_t seed, std::uint64_t block_index) {
    key_ = {{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32U)}};
    counter_ = {{0U, 0U, static_cast<std::uint32_t>(block_index), static_cast<std::uint32_t>(block_index >> 32U)}};
  }

  // The next table value, uniform over 0..16383.
  std::int32_t next_value() {
    if (next_ == kValuesPerCall) refill();
    return values_[next_++];
  }

 private:
  static constexpr int kValuesPerCall = 8;  // four 32-bit words, two 14-bit values each
  static constexpr std::uint32_t kValueMask = kGeneratorModulus - 1;

  void refill() {
    const r123::Philox4x32::ctr_type words = cipher_(counter_, key_);
    for (int i = 0; i < 4; ++i) {
      values_[static_cast<std::size_t>(2 * i)] = static_cast<std::int32_t>(words[static_cast<std::size_t>(i)] >> 18U);
      values_[static_cast<std::size_t>(2 * i + 1)] =
          static_cast<std::int32_t>((words[static_cast<std::size_t>(i)] >> 4U) & kValueMask);
    }
    if (++counter_[0] == 0U) ++counter_[1];
    next_ = 0;
  }

  r123::Philox4x32 cipher_;
  r123::Philox4x32::ctr_type counter_{};
  r123::Philox4x32::key_type key_{};
  std::array<std::int32_t, kValuesPerCall> values_{};
  int next_ = kValuesPerCall;
};

inline std::int32_t advance_generator(PhiloxStream& stream) { return stream.next_value(); }

inline float draw_uniform(PhiloxStream& stream) { return static_cast<float>(stream.next_value()) / kGeneratorDivisor; }

// Uniform deviates in (0, 1) for the estimators' own choices (directions into a counter,
// points in a shell), apart from the random walk's stream so that the walk stays the
// same whichever estimator scores it. Stream s of a seed is the counter half
// (s | 2^63): the walk's block streams never reach it.
class PhiloxUniforms {
 public:
  void reset(std::uint64_t seed, std::uint64_t stream) {
    const std::uint64_t index = stream | (std::uint64_t{1} << 63U);
    key_ = {{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32U)}};
    counter_ = {{0U, 0U, static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(index >> 32U)}};
    next_ = 4;
  }

  // (k + 0.5) / 2^32 for a 32-bit word k: never 0, never 1.
  double next() {
    if (next_ == 4) {
      words_ = cipher_(counter_, key_);
      if (++counter_[0] == 0U) ++counter_[1];
      next_ = 0;
    }
    return (static_cast<double>(words_[static_cast<std::size_t>(next_++)]) + 0.5) * 0x1p-32;
  }

 private:
  r123::Philox4x32 cipher_;
  r123::Philox4x32::ctr_type counter_{};
  r123::Philox4x32::key_type key_{};
  r123::Philox4x32::ctr_type words_{};
  int next_ = 4;
};

}  // namespace drevik
