// Its divisions, in order:
//   the line reader and its limits;
//   rounding to a Single: from binary, from an integer, from a decimal exponent (in wide
//   integers);
//   the entries: decimal numbers with their type suffix, and &H, &O and & radix numbers;
//   the line as a list, read once to decide and once to store, and ParseNumberList.
#include "console/number_parse.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "console/wide_integer.hpp"

// Every conversion here is integer arithmetic: the result does not depend on the
// floating-point environment in force, and nothing can trap on a huge entry.

namespace {

constexpr int kEnd = -1;
constexpr int kSignificantDigits = 18;
// Saturating the exponent keeps a 255-digit exponent from overflowing; anything this
// far out is already zero or too large.
constexpr int kExponentLimit = 100000;
// The significand lies from 1 to below 10^18: with a larger decimal exponent the value
// is at least 10^39, too large for a Single; with a smaller one it is below 10^-46,
// which rounds to zero in both steps.
constexpr int kLargestDecimalExponent = 38;
constexpr int kSmallestDecimalExponent = -64;

struct LineReader {
  CountedText text;
  std::size_t at = 0;
};

int Peek(const LineReader& reader) {
  if (reader.at >= reader.text.size()) return kEnd;
  const int code = static_cast<unsigned char>(reader.text[reader.at]);
  return code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
}

void SkipBlanks(LineReader& reader) {
  while (Peek(reader) == ' ') ++reader.at;
}

// An optional sign where the reader stands: whether it is a minus.
bool ReadSign(LineReader& reader) {
  const int code = Peek(reader);
  if (code != '+' && code != '-') return false;
  ++reader.at;
  return code == '-';
}

bool IsDigit(int code) {
  return code >= '0' && code <= '9';
}

// value = mantissa * 2^exponent
struct Binary {
  std::uint64_t mantissa;
  int exponent;
};

// Rounds (top + fraction) * 2^exponent, top with bit 63 set and sticky telling whether
// the fraction is above zero, to precision bits, nearest even, with no unit smaller
// than 2^min_exponent (the subnormal range).
Binary RoundToPrecision(std::uint64_t top, bool sticky, int exponent, int precision,
                        int min_exponent) {
  int drop = 64 - precision;
  if (exponent + drop < min_exponent) drop = min_exponent - exponent;
  if (drop > 64) return {0, min_exponent};
  const std::uint64_t kept = drop == 64 ? 0 : top >> drop;
  const std::uint64_t rest = drop == 64 ? top : top & ((std::uint64_t{1} << drop) - 1);
  const std::uint64_t half = std::uint64_t{1} << (drop - 1);
  const bool up = rest > half || (rest == half && (sticky || (kept & 1) != 0));
  Binary result{kept + (up ? 1 : 0), exponent + drop};
  if (result.mantissa >> precision != 0) {
    result.mantissa >>= 1;
    ++result.exponent;
  }
  return result;
}

struct SingleResult {
  ParseStatus status;
  float value;
};

// From a value already rounded to double precision (or an exact integer).
SingleResult RoundToSingle(std::uint64_t top, bool sticky, int exponent, bool negative) {
  const Binary single = RoundToPrecision(top, sticky, exponent, 24, -149);
  if (single.mantissa != 0 && single.exponent > 104) return {ParseStatus::Overflow, 0};
  std::uint32_t bits = 0;
  if (single.mantissa >= (std::uint32_t{1} << 23)) {
    bits = static_cast<std::uint32_t>(single.exponent + 150) << 23 |
           static_cast<std::uint32_t>(single.mantissa & 0x7FFFFF);
  } else {
    bits = static_cast<std::uint32_t>(single.mantissa);  // subnormal or zero
  }
  if (negative) bits |= std::uint32_t{1} << 31;
  return {ParseStatus::Accepted, std::bit_cast<float>(bits)};
}

SingleResult IntegerToSingle(std::uint64_t magnitude, bool negative) {
  if (magnitude == 0) return {ParseStatus::Accepted, 0.0f};
  const int shift = std::countl_zero(magnitude);
  return RoundToSingle(magnitude << shift, false, -shift, negative);
}

// A fixed-size unsigned integer in 32-bit limbs, least significant first, wide
// enough for 10^18 * 2^(64 + 149) and for 10^18 * 10^38.
constexpr int kLimbs = 10;
using Wide = WideInteger<kLimbs>;

void ShiftLeft(Wide& wide, int bits) {
  const int limbs = bits / 32;
  const int rest = bits % 32;
  for (int i = kLimbs - 1; i >= 0; --i) {
    const int from = i - limbs;
    std::uint64_t value = from >= 0 ? std::uint64_t{wide[from]} << rest : 0;
    if (rest != 0 && from >= 1) value |= wide[from - 1] >> (32 - rest);
    wide[i] = static_cast<std::uint32_t>(value);
  }
}

int BitLength(const Wide& wide) {
  for (int i = kLimbs - 1; i >= 0; --i) {
    if (wide[i] != 0) return 32 * i + 32 - std::countl_zero(wide[i]);
  }
  return 0;
}

std::uint64_t Limb(const Wide& wide, int index) {
  return index < kLimbs ? wide[index] : 0;
}

// The 64 bits from bit low up.
std::uint64_t BitsFrom(const Wide& wide, int low) {
  const int limb = low / 32;
  const int rest = low % 32;
  const std::uint64_t lower = Limb(wide, limb) | Limb(wide, limb + 1) << 32;
  if (rest == 0) return lower;
  return lower >> rest | Limb(wide, limb + 2) << (64 - rest);
}

bool AnyBitBelow(const Wide& wide, int low) {
  for (int i = 0; i < low / 32; ++i) {
    if (wide[i] != 0) return true;
  }
  return low % 32 != 0 && (wide[low / 32] & ((std::uint32_t{1} << (low % 32)) - 1)) != 0;
}

constexpr std::array<std::uint32_t, 10> kPowersOfTen = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// significand * 10^exponent, first rounded to double precision, then to a Single.
SingleResult DecimalToSingle(std::uint64_t significand, int exponent, bool negative) {
  if (exponent > kLargestDecimalExponent) return {ParseStatus::Overflow, 0};
  if (exponent < kSmallestDecimalExponent) return {ParseStatus::Accepted, negative ? -0.0f : 0.0f};

  Wide wide{};
  wide[0] = static_cast<std::uint32_t>(significand);
  wide[1] = static_cast<std::uint32_t>(significand >> 32);
  int binary_exponent = 0;
  bool sticky = false;
  if (exponent >= 0) {
    for (int left = exponent; left > 0; left -= 9) {
      MultiplySmall(wide, kPowersOfTen[left < 9 ? left : 9]);
    }
  } else {
    // 10^-k = 2^-k / 5^k; the shift leaves at least 64 bits of quotient.
    const int k = -exponent;
    const int shift = 64 + (k * 2322 + 999) / 1000;
    ShiftLeft(wide, shift);
    for (int left = k; left > 0; left -= kLargestFivePower) {
      sticky |=
          DivideSmall(wide, kLimbs,
                      kPowersOfFive[left < kLargestFivePower ? left : kLargestFivePower]) != 0;
    }
    binary_exponent = -shift - k;
  }

  // The leading 64 bits, the rest folded into sticky.
  const int length = BitLength(wide);
  std::uint64_t top = 0;
  if (length > 64) {
    top = BitsFrom(wide, length - 64);
    sticky |= AnyBitBelow(wide, length - 64);
  } else {
    top = BitsFrom(wide, 0) << (64 - length);
  }
  binary_exponent += length - 64;

  const Binary rounded = RoundToPrecision(top, sticky, binary_exponent, 53, -1074);
  const int shift = std::countl_zero(rounded.mantissa);
  return RoundToSingle(rounded.mantissa << shift, false, rounded.exponent - shift, negative);
}

struct Number {
  ParseStatus status;
  float value;
};

bool WithinInteger(std::int64_t value, int bits) {
  const std::int64_t limit = std::int64_t{1} << (bits - 1);
  return value >= -limit && value < limit;
}

// Blanks may stand anywhere inside, and between the number and its type suffix.
Number ReadDecimalEntry(LineReader& reader) {
  bool negative = false;
  bool any_digit = false;
  bool has_point = false;
  bool has_exponent = false;
  std::uint64_t significand = 0;
  int significant_digits = 0;
  int scale = 0;
  bool exponent_negative = false;
  int exponent = 0;

  SkipBlanks(reader);
  negative = ReadSign(reader);
  for (;;) {
    SkipBlanks(reader);
    const int code = Peek(reader);
    if (IsDigit(code)) {
      ++reader.at;
      any_digit = true;
      const int digit = code - '0';
      if (significant_digits < kSignificantDigits && (digit != 0 || significant_digits > 0)) {
        significand = significand * 10 + static_cast<std::uint64_t>(digit);
        ++significant_digits;
        if (has_point) --scale;
      } else if (significant_digits == 0) {
        if (has_point) --scale;  // a leading zero still places the point
      } else if (!has_point) {
        ++scale;  // digits past the 18th are dropped, never rounded in
      }
    } else if (code == '.' && !has_point) {
      ++reader.at;
      has_point = true;
    } else if (code == '.') {
      if (!any_digit) ++reader.at;
      break;
    } else if (code == 'E' || code == 'D') {
      ++reader.at;
      has_exponent = true;
      SkipBlanks(reader);
      exponent_negative = ReadSign(reader);
      for (;;) {
        SkipBlanks(reader);
        if (!IsDigit(Peek(reader))) break;
        exponent = exponent * 10 + (Peek(reader) - '0');
        if (exponent > kExponentLimit) exponent = kExponentLimit;
        ++reader.at;
      }
      break;
    } else {
      break;
    }
  }

  SkipBlanks(reader);
  const int suffix = Peek(reader);
  if (suffix == '!' || suffix == '#' || suffix == '%' || suffix == '&') {
    ++reader.at;
    if (suffix == '%' || suffix == '&') {
      const bool whole = any_digit && !has_point && !has_exponent && scale == 0;
      const auto value = static_cast<std::int64_t>(significand);
      if (!whole || !WithinInteger(negative ? -value : value, suffix == '%' ? 16 : 32)) {
        return {ParseStatus::TypeMismatch, 0};
      }
    }
  }

  if (significand == 0) return {ParseStatus::Accepted, 0.0f};
  const int total_exponent = scale + (exponent_negative ? -exponent : exponent);
  const SingleResult single = DecimalToSingle(significand, total_exponent, negative);
  return {single.status, single.value};
}

// No blanks inside; the digits fill a 32-bit pattern.
Number ReadRadixEntry(LineReader& reader) {
  ++reader.at;  // the "&"
  std::uint32_t radix = 8;
  if (Peek(reader) == 'H') {
    radix = 16;
    ++reader.at;
  } else if (Peek(reader) == 'O') {
    ++reader.at;
  }
  const bool negative = ReadSign(reader);
  std::uint64_t digits = 0;
  for (;;) {
    const int code = Peek(reader);
    std::uint32_t digit = radix;
    if (IsDigit(code)) {
      digit = static_cast<std::uint32_t>(code - '0');
    } else if (code >= 'A' && code <= 'F') {
      digit = static_cast<std::uint32_t>(code - 'A' + 10);
    }
    if (digit >= radix) break;
    ++reader.at;
    digits = digits * radix + digit;
    // More digits than 32 bits hold: no meaningful value is left.
    if (digits > 0xFFFFFFFF) return {ParseStatus::Overflow, 0};
  }

  const auto unsigned_pattern = static_cast<std::uint32_t>(digits);
  const std::uint32_t pattern = negative ? 0u - unsigned_pattern : unsigned_pattern;
  const int suffix = Peek(reader);
  const bool long_suffix = suffix == '&';
  std::int64_t value = (pattern >> 16 == 0 && !long_suffix)
                           ? static_cast<std::int16_t>(static_cast<std::uint16_t>(pattern))
                           : static_cast<std::int32_t>(pattern);
  if (suffix == '!' || suffix == '#' || suffix == '%' || suffix == '&') {
    ++reader.at;
    const std::int64_t signed_digits =
        negative ? -static_cast<std::int64_t>(digits) : static_cast<std::int64_t>(digits);
    if ((suffix == '%' && !WithinInteger(value, 16)) ||
        (suffix == '&' && !WithinInteger(signed_digits, 32))) {
      return {ParseStatus::TypeMismatch, 0};
    }
  }
  const SingleResult single =
      IntegerToSingle(static_cast<std::uint64_t>(value < 0 ? -value : value), value < 0);
  return {single.status, single.value};
}

// One pass over the line; stores into values only when store is set.
ParseStatus ReadLine(CountedText text, std::span<float> values, bool store) {
  LineReader reader{text};
  const std::size_t count = values.size();
  for (std::size_t item = 0; item < count; ++item) {
    SkipBlanks(reader);
    const Number number = Peek(reader) == '&' ? ReadRadixEntry(reader) : ReadDecimalEntry(reader);
    if (number.status != ParseStatus::Accepted) return number.status;
    if (store) values[item] = number.value;
    SkipBlanks(reader);
    if (item + 1 < count) {
      if (Peek(reader) != ',') return ParseStatus::Refused;
      ++reader.at;
    } else if (Peek(reader) != kEnd) {
      return ParseStatus::Refused;
    }
  }
  return ParseStatus::Accepted;
}

}  // namespace

ParseStatus ParseNumberList(CountedText text, std::span<float> values) {
  // A line is either delivered whole or not at all: the first pass decides, without
  // needing room for an unknown number of values.
  const ParseStatus status = ReadLine(text, values, false);
  if (status == ParseStatus::Accepted) ReadLine(text, values, true);
  return status;
}
