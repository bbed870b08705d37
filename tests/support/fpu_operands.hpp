// Operands on which the integer arithmetic and the x87 could part: a fixed list of
// zeros, denormals, ties of both roundings, the ends of the range, NaNs and the
// encodings the x87 refuses, and a random source of every kind of operand the
// arithmetic can meet. Shared by the tests, the soak and the reference generator.
#pragma once

#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

#include "arithmetic/fpu.hpp"
#include "tests/support/fpu_outcomes.hpp"

namespace fpu_operands {

constexpr std::uint64_t kOne = 1ull << 63;
constexpr int kBias = 0x3FFF;
constexpr int kTop = 0x7FFF;

constexpr Extended Make(int sign_exponent, std::uint64_t significand) {
  return {significand, static_cast<std::uint16_t>(sign_exponent)};
}

}  // namespace fpu_operands

// The entries of the conversion's edge cases and its constants.
constexpr float kConversionSingles[] = {15,     0,       45,  30,  7,  100, 359,  59,
                                        59.99f, 899.99f, 900, 14,  60, 123, 6.7f, 1800,
                                        360,    -7.5f,   -7,  -30, -1, 1,   -60,  1000};

// Positive Singles at the edges: subnormals, the largest, infinity, NaNs of both kinds.
constexpr std::uint32_t kBoundarySingles[] = {0x00000001, 0x007FFFFF, 0x00800000, 0x7F7FFFFF,
                                              0x7F800000, 0x7FC00000, 0x7FC12345, 0x7FA00000,
                                              0x7F800001, 0x3DCCCCCD, 0x40400000, 0x4B800000};

inline std::vector<Extended> SpecialOperands() {
  using fpu_operands::kBias;
  using fpu_operands::kOne;
  using fpu_operands::Make;
  // One row per line, each comment beside its own row alone.
  // clang-format off
  const Extended magnitudes[] = {
      Make(0, 0),
      Make(0, 1),  // smallest denormal
      Make(0, 0x7FFFFFFFFFFFFFFF),  // largest denormal
      Make(0, 0x4000000000000001),  // denormal with the low bit set
      Make(0, kOne),  // pseudo-denormal
      Make(1, kOne),  // smallest normal
      Make(1, kOne | 1),
      Make(kBias, kOne),  // 1
      Make(kBias, kOne | 1),  // 1 + ulp
      Make(kBias, kOne | 2),
      Make(kBias, 0xC000000000000000),  // 1.5
      Make(kBias, ~0ull),  // 2 - ulp
      Make(kBias - 1, ~0ull),  // 1 - half ulp
      Make(kBias + 1, kOne),  // 2
      Make(kBias - 64, kOne),  // half an ulp of 1
      Make(kBias - 65, kOne),
      Make(kBias - 64, kOne | 1),
      Make(kBias - 63, 0xC000000000000000),
      Make(kBias, 0x8000000080000000),  // squares to a tie
      Make(kBias, 0x8000000180000000),
      Make(kBias, 0x8000008000000000),  // Single ties
      Make(kBias, 0x8000018000000000),
      Make(kBias, 0x8000008000000001),
      Make(kBias + 127, 0xFFFFFF8000000000),  // largest Single + half ulp
      Make(kBias + 127, 0xFFFFFF7FFFFFFFFF),
      Make(kBias - 150, kOne),  // half the smallest subnormal Single
      Make(kBias - 150, kOne | 1),
      Make(kBias - 149, 0xC000000000000000),
      Make(kBias - 127, 0xFFFFFF0000000000),  // between subnormal and normal Single
      Make(kBias + 62, ~0ull),  // 2^63 - 0.5
      Make(kBias + 63, kOne),  // 2^63
      Make(kBias + 63, ~0ull),  // 2^64 - 1
      Make(kBias + 64, kOne),  // 2^64
      Make(kBias + 24, kOne | 1ull << 38),  // 2^24 + 0.5
      Make(0x3000, 0xAAAAAAAAAAAAAAAA),
      Make(0x5000, 0xD555555555555555),
      Make(0x7FFE, kOne),
      Make(0x7FFE, ~0ull),  // largest
      Make(0x7FFF, kOne),  // infinity
      Make(0x7FFF, 0xC000000000000000),  // quiet NaNs
      Make(0x7FFF, 0xC000000000000123),
      Make(0x7FFF, 0xA000000000000000),  // signalling NaN
      Make(kBias, 1ull << 62),  // unnormal
      Make(0x7FFF, 0),  // pseudo-infinity
      Make(0x7FFF, 0x4000000000000000),  // pseudo-NaN
  };
  // clang-format on
  std::vector<Extended> operands;
  for (const Extended& magnitude : magnitudes) {
    operands.push_back(magnitude);
    operands.push_back(Make(magnitude.sign_exponent | 0x8000, magnitude.significand));
  }
  SelectArithmeticMode(ArithmeticMode::Software);
  for (float value : kConversionSingles) operands.push_back(Wide(value));
  for (std::uint32_t single : kBoundarySingles) {
    for (std::uint32_t signed_single : {single, single | 0x80000000u}) {
      const Outcome widened = CurrentModeWidenOutcome(signed_single);
      if (!widened.fault) operands.push_back(widened.value);
    }
  }
  return operands;
}

// Random operands of every kind, many of them on or right next to a tie of the
// rounding, around the denormal range or around the overflow.
struct RandomOperandSource {
  std::mt19937_64 random;

  int Uniform(int low, int high) {
    return low + static_cast<int>(random() % static_cast<std::uint64_t>(high - low + 1));
  }

  // All random, or long runs of equal bits with a few flipped.
  std::uint64_t Significand() {
    switch (random() % 4) {
      case 0:
      case 1:
        return random();
      case 2: {
        std::uint64_t bits = (random() & 1) != 0 ? ~0ull : 0;
        for (int flips = Uniform(0, 3); flips > 0; --flips) bits ^= 1ull << (random() % 64);
        return bits;
      }
      default:
        return random() & (~0ull << (random() % 64));
    }
  }

  // Encoded as the x87 produces it: integer bit set for normals, clear for
  // denormals; at the top exponent mostly infinities, sometimes NaNs.
  Extended WithExponent(int exponent) {
    using fpu_operands::kOne;
    using fpu_operands::kTop;
    if (exponent < 0) exponent = 0;
    if (exponent > kTop) exponent = kTop;
    const int sign_exponent = ((random() & 1) != 0 ? 0x8000 : 0) | exponent;
    std::uint64_t significand = Significand();
    if (exponent == 0) {
      significand &= ~kOne;
    } else if (exponent == kTop) {
      significand = random() % 8 != 0 ? kOne : significand | kOne;  // quiet or signalling
    } else {
      significand |= kOne;
    }
    return fpu_operands::Make(sign_exponent, significand);
  }

  Extended Single() {
    SelectArithmeticMode(ArithmeticMode::Software);
    for (;;) {
      const Outcome widened = CurrentModeWidenOutcome(static_cast<std::uint32_t>(random()));
      if (!widened.fault) return widened.value;
    }
  }

  struct Pair {
    Extended a;
    Extended b;
  };

  // A product or a quotient of the two lands near 2^(target - bias).
  Pair Landing(int a_exponent, int target) {
    using fpu_operands::kBias;
    const int b_exponent =
        (random() & 1) != 0 ? target + kBias - a_exponent : a_exponent + kBias - target;
    return {WithExponent(a_exponent), WithExponent(b_exponent)};
  }

  Pair Operands() {
    using fpu_operands::kBias;
    using fpu_operands::kOne;
    using fpu_operands::kTop;
    const int a_exponent = Uniform(0, kTop);
    switch (random() % 8) {
      case 0:  // anywhere
        return {WithExponent(a_exponent), WithExponent(Uniform(0, kTop))};
      case 1:  // close exponents: cancellation and long alignment in sums
      case 2: {
        const int near = Uniform(1, kTop - 1);
        return {WithExponent(near), WithExponent(near + Uniform(-70, 70))};
      }
      case 3:
        return Landing(a_exponent, Uniform(-70, 5));
      case 4:
        return Landing(a_exponent, kTop - 1 + Uniform(-3, 3));
      case 5:
        return {Single(), Single()};
      case 6:  // whole numbers and fractions, and the range of Single
        return {WithExponent(kBias + Uniform(-160, 130)), WithExponent(kBias + Uniform(-70, 70))};
      default: {  // one operand at an edge
        const Extended edges[] = {{0, 0},
                                  {0, 0x8000},
                                  {1, 0},
                                  {~0ull >> 1, 0},
                                  {kOne, 1},
                                  {kOne, kTop},
                                  {kOne, 0x8000 | kTop},
                                  {~0ull, kTop - 1},
                                  {kOne, kBias},
                                  {kOne | (1ull << 62), kTop}};
        const Extended edge = edges[random() % std::size(edges)];
        const Extended other = WithExponent(a_exponent);
        return (random() & 1) != 0 ? Pair{edge, other} : Pair{other, edge};
      }
    }
  }
};
