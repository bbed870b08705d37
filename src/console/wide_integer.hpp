// Fixed-size unsigned integers in 32-bit limbs, least significant first: the exact
// arithmetic behind reading numbers in and showing them, with nothing allocated.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

template <std::size_t kLimbs>
using WideInteger = std::array<std::uint32_t, kLimbs>;

// The largest powers of five that still fit in one limb.
constexpr int kLargestFivePower = 13;
constexpr std::array<std::uint32_t, kLargestFivePower + 1> kPowersOfFive = {
    1,     5,      25,      125,     625,      3125,      15625,
    78125, 390625, 1953125, 9765625, 48828125, 244140625, 1220703125};

template <std::size_t kLimbs>
void MultiplySmall(WideInteger<kLimbs>& wide, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (std::uint32_t& limb : wide) {
    const std::uint64_t product = std::uint64_t{limb} * factor + carry;
    limb = static_cast<std::uint32_t>(product);
    carry = product >> 32;
  }
}

// Divides the lowest `used` limbs, the others being zero, and gives the remainder.
template <std::size_t kLimbs>
std::uint32_t DivideSmall(WideInteger<kLimbs>& wide, int used, std::uint32_t divisor) {
  std::uint64_t remainder = 0;
  for (int i = used - 1; i >= 0; --i) {
    const std::uint64_t current = remainder << 32 | wide[i];
    wide[i] = static_cast<std::uint32_t>(current / divisor);
    remainder = current % divisor;
  }
  return static_cast<std::uint32_t>(remainder);
}
