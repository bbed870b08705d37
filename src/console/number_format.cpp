#include "console/number_format.hpp"

#include <array>
#include <bit>
#include <cstdint>

#include "console/wide_integer.hpp"

// The digits come from the exact decimal value of the Single, in integer arithmetic:
// library formatting rounds exact halves to even, and here they round up.

namespace {

constexpr int kShownDigits = 7;

// A fixed-size unsigned integer in 32-bit limbs, least significant first; a Single's
// significand times 5^149 (its smallest power of two, written in decimal) fits.
constexpr int kLimbs = 12;
using Wide = WideInteger<kLimbs>;

int UsedLimbs(const Wide& wide, int used) {
  while (used > 0 && wide[used - 1] == 0) --used;
  return used;
}

// The decimal digits of a nonzero wide integer, most significant first.
struct DecimalDigits {
  std::array<char, 128> digit;
  int count;
};

DecimalDigits ToDecimal(Wide wide) {
  // Groups of nine digits from the low end, written right to left.
  std::array<char, 128> reversed{};
  int count = 0;
  for (int used = UsedLimbs(wide, kLimbs); used > 0; used = UsedLimbs(wide, used)) {
    std::uint32_t group = DivideSmall(wide, used, 1000000000);
    for (int i = 0; i < 9; ++i) {
      reversed[count++] = static_cast<char>('0' + group % 10);
      group /= 10;
    }
  }
  while (reversed[count - 1] == '0') --count;
  DecimalDigits digits{{}, count};
  for (int i = 0; i < count; ++i) digits.digit[i] = reversed[count - 1 - i];
  return digits;
}

std::string NotFinite(std::uint32_t bits) {
  if ((bits & 0x7FFFFF) != 0) return " NAN";
  return bits >> 31 != 0 ? "-INF" : " INF";
}

}  // namespace

std::string FormatNumber(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t biased = bits >> 23 & 0xFF;
  const std::uint32_t fraction = bits & 0x7FFFFF;
  if (biased == 0xFF) return NotFinite(bits);
  if (biased == 0 && fraction == 0) return " 0";

  // value = significand * 2^exponent = significand * 5^-exponent / 10^-exponent
  std::uint32_t significand = biased == 0 ? fraction : fraction | 0x800000;
  int exponent = biased == 0 ? -149 : static_cast<int>(biased) - 150;
  // Fewer powers of five to carry for values such as .5 or 7.5.
  const int zero_bits = std::countr_zero(significand);
  significand >>= zero_bits;
  exponent += zero_bits;
  Wide wide{};
  wide[0] = significand;
  int decimal_places = 0;
  if (exponent >= 0) {
    for (int left = exponent; left > 0; left -= 31) {
      MultiplySmall(wide, std::uint32_t{1} << (left < 31 ? left : 31));
    }
  } else {
    decimal_places = -exponent;
    for (int left = decimal_places; left > 0; left -= kLargestFivePower) {
      MultiplySmall(wide, kPowersOfFive[left < kLargestFivePower ? left : kLargestFivePower]);
    }
  }
  const DecimalDigits exact = ToDecimal(wide);

  // Seven digits, half up: only the eighth digit decides, since the rest is exact.
  std::array<char, kShownDigits> shown{};
  int count = exact.count < kShownDigits ? exact.count : kShownDigits;
  for (int i = 0; i < count; ++i) shown[i] = exact.digit[i];
  int point = exact.count - decimal_places;  // value = 0.d1d2... * 10^point
  if (exact.count > kShownDigits && exact.digit[kShownDigits] >= '5') {
    int i = kShownDigits - 1;
    while (i >= 0 && shown[i] == '9') shown[i--] = '0';
    if (i >= 0) {
      ++shown[i];
    } else {
      shown[0] = '1';
      ++point;
    }
  }
  while (count > 1 && shown[count - 1] == '0') --count;

  std::string text(1, bits >> 31 != 0 ? '-' : ' ');
  if (point <= kShownDigits && point - count >= -kShownDigits) {
    if (point >= count) {
      text.append(shown.data(), count);
      text.append(point - count, '0');
    } else if (point >= 1) {
      text.append(shown.data(), point);
      text += '.';
      text.append(shown.data() + point, count - point);
    } else {
      text += '.';
      text.append(-point, '0');
      text.append(shown.data(), count);
    }
  } else {
    text += shown[0];
    if (count > 1) {
      text += '.';
      text.append(shown.data() + 1, count - 1);
    }
    const int power = point - 1;
    const int magnitude = power < 0 ? -power : power;
    text += 'E';
    text += power < 0 ? '-' : '+';
    text += static_cast<char>('0' + magnitude / 10);
    text += static_cast<char>('0' + magnitude % 10);
  }
  return text;
}
