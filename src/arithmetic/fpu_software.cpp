// The x87's arithmetic in integers: the same ten bytes for every operand, and a
// fault wherever the x87 under control word 0x1332 would fault (invalid operation,
// division by zero, overflow). Underflow and inexact results are not faults:
// results below the normal range come out as the x87's denormals.
//
// Its divisions, in order:
//   the unpacked form of a value, and packing it again;
//   NaNs, rounding and the 128-bit helpers (multiply, divide, shift with sticky bits);
//   the signed sum that addition and subtraction share;
//   the operations of fpu_modes.hpp: widening, rounding to a Single, the four
//   operations, FloorToWhole and the comparison.
#include <bit>
#include <cstdint>
#include <utility>

#include "arithmetic/fpu_modes.hpp"

namespace {

using std::uint32_t;
using std::uint64_t;

constexpr int kBias = 16383;
constexpr int kTopExponent = 0x7FFF;  // infinities and NaNs
constexpr uint64_t kIntegerBit = 1ull << 63;
constexpr uint64_t kQuietBit = 1ull << 62;
constexpr uint64_t kHalf = 1ull << 63;  // of the word below the kept bits
constexpr std::uint16_t kSignBit = 0x8000;

enum class Kind { Zero, Finite, Infinity, QuietNaN, SignalingNaN, Unsupported };

// A finite value is significand / 2^63 * 2^(exponent - kBias), significand
// normalised; denormals get an exponent below 1.
struct Unpacked {
  Kind kind;
  bool negative;
  int exponent;
  uint64_t significand;
};

// 128 bits: the 64 kept bits and the word below them.
struct Wide {
  uint64_t high;
  uint64_t low;
};

Unpacked Unpack(Extended value) {
  const bool negative = (value.sign_exponent & kSignBit) != 0;
  const int field = value.sign_exponent & kTopExponent;
  const uint64_t significand = value.significand;
  if (field == kTopExponent) {
    // Without the integer bit these are pseudo-infinities and pseudo-NaNs.
    if ((significand & kIntegerBit) == 0) return {Kind::Unsupported, negative, 0, 0};
    if ((significand << 1) == 0) return {Kind::Infinity, negative, 0, 0};
    const Kind kind = (significand & kQuietBit) != 0 ? Kind::QuietNaN : Kind::SignalingNaN;
    return {kind, negative, 0, significand};
  }
  if (field == 0) {
    if (significand == 0) return {Kind::Zero, negative, 0, 0};
    // Bit 63 weighs 2^(1 - kBias) here, in denormals and pseudo-denormals alike.
    const int shift = std::countl_zero(significand);
    return {Kind::Finite, negative, 1 - shift, significand << shift};
  }
  // An unnormal: the x87 refuses it as an operand.
  if ((significand & kIntegerBit) == 0) return {Kind::Unsupported, negative, 0, 0};
  return {Kind::Finite, negative, field, significand};
}

Extended Pack(bool negative, int field, uint64_t significand) {
  return {significand, static_cast<std::uint16_t>((negative ? kSignBit : 0) | field)};
}

Extended Zero(bool negative) {
  return Pack(negative, 0, 0);
}
Extended Infinity(bool negative) {
  return Pack(negative, kTopExponent, kIntegerBit);
}

bool IsNaNOrUnsupported(const Unpacked& value) {
  return value.kind == Kind::QuietNaN || value.kind == Kind::SignalingNaN ||
         value.kind == Kind::Unsupported;
}

// A signalling NaN or an unsupported encoding faults; of two quiet NaNs the x87
// gives back the one with the larger significand, the positive one on a tie.
Extended NaNResult(Extended a_bits, const Unpacked& a, Extended b_bits, const Unpacked& b) {
  if (a.kind == Kind::SignalingNaN || a.kind == Kind::Unsupported || b.kind == Kind::SignalingNaN ||
      b.kind == Kind::Unsupported) {
    RaiseArithmeticFault(ArithmeticFault::InvalidOperation);
  }
  if (a.kind != Kind::QuietNaN) return b_bits;
  if (b.kind != Kind::QuietNaN) return a_bits;
  if (a.significand != b.significand) return b.significand > a.significand ? b_bits : a_bits;
  return a.negative ? b_bits : a_bits;
}

bool RoundsUp(uint64_t kept, uint64_t below, uint64_t half) {
  return below > half || (below == half && (kept & 1) != 0);
}

Wide ShiftRightSticky(Wide value, int shift) {
  if (shift == 0) return value;
  if (shift < 64) {
    const uint64_t lost = value.low << (64 - shift);
    return {value.high >> shift,
            (value.high << (64 - shift)) | (value.low >> shift) | (lost != 0 ? 1 : 0)};
  }
  if (shift < 128) {
    const uint64_t lost = (shift == 64 ? 0 : value.high << (128 - shift)) | value.low;
    return {0, (shift == 64 ? value.high : value.high >> (shift - 64)) | (lost != 0 ? 1 : 0)};
  }
  return {0, (value.high | value.low) != 0 ? 1ull : 0};
}

// Rounds high:low (high normalised) to 64 bits, nearest even, at the weight
// 2^(exponent - kBias) of the top bit; below the normal range the result is the
// x87's denormal, and a result beyond the range is the overflow fault.
Extended RoundAndPack(bool negative, int exponent, Wide value) {
  if (exponent < 1) {
    value = ShiftRightSticky(value, 1 - exponent);
    exponent = 0;
  }
  uint64_t significand = value.high;
  if (RoundsUp(significand, value.low, kHalf)) {
    ++significand;
    if (significand == 0) {
      significand = kIntegerBit;
      ++exponent;
    }
  }
  if (exponent == 0 && (significand & kIntegerBit) != 0) exponent = 1;
  if (exponent >= kTopExponent) RaiseArithmeticFault(ArithmeticFault::Overflow);
  return Pack(negative, exponent, significand);
}

Wide MultiplyWide(uint64_t a, uint64_t b) {
  const uint64_t a_low = a & 0xFFFFFFFF;
  const uint64_t a_high = a >> 32;
  const uint64_t b_low = b & 0xFFFFFFFF;
  const uint64_t b_high = b >> 32;
  const uint64_t low_low = a_low * b_low;
  const uint64_t low_high = a_low * b_high;
  const uint64_t high_low = a_high * b_low;
  const uint64_t middle = (low_low >> 32) + (low_high & 0xFFFFFFFF) + (high_low & 0xFFFFFFFF);
  return {a_high * b_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32),
          (middle << 32) | (low_low & 0xFFFFFFFF)};
}

// The quotient of numerator by divisor (top bit set, numerator.high below it) in
// two 64-by-32-bit digit steps; the remainder goes to remainder.
uint64_t DivideWide(Wide numerator, uint64_t divisor, uint64_t& remainder) {
  constexpr uint64_t kDigit = 1ull << 32;
  const uint64_t divisor_high = divisor >> 32;
  const uint64_t divisor_low = divisor & 0xFFFFFFFF;
  const uint64_t numerator_1 = numerator.low >> 32;
  const uint64_t numerator_0 = numerator.low & 0xFFFFFFFF;

  uint64_t quotient_1 = numerator.high / divisor_high;
  uint64_t partial = numerator.high - quotient_1 * divisor_high;
  while (quotient_1 >= kDigit || quotient_1 * divisor_low > ((partial << 32) | numerator_1)) {
    --quotient_1;
    partial += divisor_high;
    if (partial >= kDigit) break;
  }
  const uint64_t middle = (numerator.high << 32) + numerator_1 - quotient_1 * divisor;

  uint64_t quotient_0 = middle / divisor_high;
  partial = middle - quotient_0 * divisor_high;
  while (quotient_0 >= kDigit || quotient_0 * divisor_low > ((partial << 32) | numerator_0)) {
    --quotient_0;
    partial += divisor_high;
    if (partial >= kDigit) break;
  }
  remainder = (middle << 32) + numerator_0 - quotient_0 * divisor;
  return (quotient_1 << 32) | quotient_0;
}

bool MagnitudeBelow(const Unpacked& a, const Unpacked& b) {
  if (a.exponent != b.exponent) return a.exponent < b.exponent;
  return a.significand < b.significand;
}

Extended AddSigned(Extended a_bits, Extended b_bits, bool negate_b) {
  Unpacked a = Unpack(a_bits);
  Unpacked b = Unpack(b_bits);
  if (IsNaNOrUnsupported(a) || IsNaNOrUnsupported(b)) return NaNResult(a_bits, a, b_bits, b);
  b.negative = b.negative != negate_b;
  if (a.kind == Kind::Infinity) {
    if (b.kind == Kind::Infinity && a.negative != b.negative) {
      RaiseArithmeticFault(ArithmeticFault::InvalidOperation);
    }
    return Infinity(a.negative);
  }
  if (b.kind == Kind::Infinity) return Infinity(b.negative);
  if (a.kind == Kind::Zero && b.kind == Kind::Zero) return Zero(a.negative && b.negative);
  if (a.kind == Kind::Zero) return RoundAndPack(b.negative, b.exponent, {b.significand, 0});
  if (b.kind == Kind::Zero) return RoundAndPack(a.negative, a.exponent, {a.significand, 0});

  if (MagnitudeBelow(a, b)) std::swap(a, b);
  const Wide smaller = ShiftRightSticky({b.significand, 0}, a.exponent - b.exponent);
  int exponent = a.exponent;
  if (a.negative == b.negative) {
    Wide sum{a.significand + smaller.high, smaller.low};
    if (sum.high < a.significand) {  // carried out of the top bit
      sum = ShiftRightSticky(sum, 1);
      sum.high |= kIntegerBit;
      ++exponent;
    }
    return RoundAndPack(a.negative, exponent, sum);
  }
  Wide difference{a.significand - smaller.high - (smaller.low != 0 ? 1 : 0), 0 - smaller.low};
  if (difference.high == 0 && difference.low == 0) return Zero(false);
  const int shift = difference.high != 0 ? std::countl_zero(difference.high)
                                         : 64 + std::countl_zero(difference.low);
  if (shift >= 64) {
    difference = {difference.low << (shift - 64), 0};
  } else if (shift > 0) {
    difference = {(difference.high << shift) | (difference.low >> (64 - shift)),
                  difference.low << shift};
  }
  return RoundAndPack(a.negative, exponent - shift, difference);
}

}  // namespace

Extended SoftWidenSingle(uint32_t bits) {
  const bool negative = (bits >> 31) != 0;
  const int field = static_cast<int>((bits >> 23) & 0xFF);
  const uint64_t fraction = bits & 0x7FFFFF;
  if (field == 0xFF) {
    if (fraction == 0) return Infinity(negative);
    if ((fraction & 0x400000) == 0) RaiseArithmeticFault(ArithmeticFault::InvalidOperation);
    return Pack(negative, kTopExponent, kIntegerBit | (fraction << 40));
  }
  if (field == 0) {
    if (fraction == 0) return Zero(negative);
    const int shift = std::countl_zero(fraction);
    return Pack(negative, kBias - 86 - shift, fraction << shift);
  }
  return Pack(negative, field - 127 + kBias, (fraction | 0x800000) << 40);
}

uint32_t SoftRoundToSingle(Extended value) {
  const Unpacked u = Unpack(value);
  const uint32_t sign = u.negative ? 0x80000000u : 0;
  switch (u.kind) {
    case Kind::QuietNaN:
      return sign | 0x7F800000u | static_cast<uint32_t>((u.significand >> 40) & 0x7FFFFF);
    case Kind::Infinity:
      return sign | 0x7F800000u;
    case Kind::Zero:
      return sign;
    case Kind::Finite:
      break;
    case Kind::SignalingNaN:
    case Kind::Unsupported:
      RaiseArithmeticFault(ArithmeticFault::InvalidOperation);
  }
  // Single's biased exponent; below 1 the value becomes a subnormal or zero.
  int field = u.exponent - kBias + 127;
  const int shift = field >= 1 ? 40 : 40 + 1 - field;
  if (field < 1) field = 0;
  uint64_t kept = 0;
  uint64_t below = u.significand;  // weighed against kHalf
  if (shift < 64) {
    kept = u.significand >> shift;
    below = u.significand << (64 - shift);
  } else if (shift > 64) {
    below = 1;  // less than half of the smallest subnormal
  }
  if (RoundsUp(kept, below, kHalf)) ++kept;
  if (field >= 1 && kept == (1ull << 24)) {
    kept >>= 1;
    ++field;
  }
  if (field >= 0xFF) RaiseArithmeticFault(ArithmeticFault::Overflow);
  // A subnormal that rounds up to 2^23 is the smallest normal, field 1, as it stands.
  const uint32_t magnitude =
      field == 0 ? static_cast<uint32_t>(kept)
                 : (static_cast<uint32_t>(field) << 23) | static_cast<uint32_t>(kept & 0x7FFFFF);
  return sign | magnitude;
}

Extended SoftAdd(Extended a, Extended b) {
  return AddSigned(a, b, false);
}

Extended SoftSubtract(Extended a, Extended b) {
  return AddSigned(a, b, true);
}

Extended SoftMultiply(Extended a_bits, Extended b_bits) {
  const Unpacked a = Unpack(a_bits);
  const Unpacked b = Unpack(b_bits);
  if (IsNaNOrUnsupported(a) || IsNaNOrUnsupported(b)) return NaNResult(a_bits, a, b_bits, b);
  const bool negative = a.negative != b.negative;
  if (a.kind == Kind::Infinity || b.kind == Kind::Infinity) {
    if (a.kind == Kind::Zero || b.kind == Kind::Zero) {
      RaiseArithmeticFault(ArithmeticFault::InvalidOperation);
    }
    return Infinity(negative);
  }
  if (a.kind == Kind::Zero || b.kind == Kind::Zero) return Zero(negative);
  Wide product = MultiplyWide(a.significand, b.significand);
  int exponent = a.exponent + b.exponent - kBias + 1;
  if ((product.high & kIntegerBit) == 0) {
    product = {(product.high << 1) | (product.low >> 63), product.low << 1};
    --exponent;
  }
  return RoundAndPack(negative, exponent, product);
}

Extended SoftDivide(Extended a_bits, Extended b_bits) {
  const Unpacked a = Unpack(a_bits);
  const Unpacked b = Unpack(b_bits);
  if (IsNaNOrUnsupported(a) || IsNaNOrUnsupported(b)) return NaNResult(a_bits, a, b_bits, b);
  const bool negative = a.negative != b.negative;
  if (a.kind == Kind::Infinity) {
    if (b.kind == Kind::Infinity) RaiseArithmeticFault(ArithmeticFault::InvalidOperation);
    return Infinity(negative);
  }
  if (b.kind == Kind::Infinity) return Zero(negative);
  if (b.kind == Kind::Zero) {
    RaiseArithmeticFault(a.kind == Kind::Zero ? ArithmeticFault::InvalidOperation
                                              : ArithmeticFault::DivisionByZero);
  }
  if (a.kind == Kind::Zero) return Zero(negative);
  // The quotient of the significands lies in (1/2, 2); keep 64 bits of it either way.
  int exponent = a.exponent - b.exponent + kBias;
  Wide numerator{a.significand >> 1, a.significand << 63};
  if (a.significand < b.significand) {
    numerator = {a.significand, 0};
    --exponent;
  }
  uint64_t remainder = 0;
  const uint64_t quotient = DivideWide(numerator, b.significand, remainder);
  // Only the remainder's place against half the divisor matters for the rounding.
  uint64_t below = 0;
  if (remainder != 0) {
    const uint64_t rest = b.significand - remainder;
    below = remainder < rest ? 1 : remainder == rest ? kHalf : kHalf | 1;
  }
  return RoundAndPack(negative, exponent, {quotient, below});
}

Extended SoftFloorToWhole(Extended value) {
  const Unpacked u = Unpack(value);
  switch (u.kind) {
    case Kind::QuietNaN:
    case Kind::Infinity:
    case Kind::Zero:
      return value;
    case Kind::Finite:
      break;
    case Kind::SignalingNaN:
    case Kind::Unsupported:
      RaiseArithmeticFault(ArithmeticFault::InvalidOperation);
  }
  if (u.exponent >= kBias + 63) return value;  // no fraction bits left
  if (u.exponent < kBias) {
    return u.negative ? Pack(true, kBias, kIntegerBit) : Zero(false);
  }
  const int fraction_bits = 63 - (u.exponent - kBias);
  const uint64_t fraction_mask = (1ull << fraction_bits) - 1;
  uint64_t whole = u.significand & ~fraction_mask;
  int exponent = u.exponent;
  if (u.negative && (u.significand & fraction_mask) != 0) {
    whole += fraction_mask + 1;
    if (whole == 0) {
      whole = kIntegerBit;
      ++exponent;
    }
  }
  return Pack(u.negative, exponent, whole);
}

int SoftCompare(Extended a_bits, Extended b_bits) {
  const Unpacked a = Unpack(a_bits);
  const Unpacked b = Unpack(b_bits);
  if (IsNaNOrUnsupported(a) || IsNaNOrUnsupported(b)) {
    RaiseArithmeticFault(ArithmeticFault::InvalidOperation);
  }
  if (a.kind == Kind::Zero && b.kind == Kind::Zero) return 0;
  // Sign first, then magnitude with infinity above and zero below every finite value.
  auto magnitude_rank = [](const Unpacked& v) {
    return v.kind == Kind::Zero ? 0 : v.kind == Kind::Infinity ? 2 : 1;
  };
  const bool a_negative = a.negative && a.kind != Kind::Zero;
  const bool b_negative = b.negative && b.kind != Kind::Zero;
  if (a_negative != b_negative) return a_negative ? -1 : 1;
  int order = magnitude_rank(a) - magnitude_rank(b);
  if (order == 0 && a.kind == Kind::Finite) {
    order = MagnitudeBelow(a, b) ? -1 : MagnitudeBelow(b, a) ? 1 : 0;
  }
  if (order != 0) order = order < 0 ? -1 : 1;
  return a_negative ? -order : order;
}
