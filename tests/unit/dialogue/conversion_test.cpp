/*
 * Checks the conversion of an arc in degrees, minutes and seconds into time, at 15 degrees to the
 * hour, in each arithmetic mode. A table covers carries, signs and rounding through the values
 * shown, and two further tests look at the stored seconds and at the ends of the Single range.
 * Results are compared exactly, with no tolerance, since the last bit of the rounding is part of
 * what is tested.
 */
#include "dialogue/conversion.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

#include "arithmetic/fpu.hpp"
#include "tests/support/fpu_test_support.hpp"

namespace {

struct ConversionCase {
  float degrees;
  float minutes;
  float seconds;
  float hours_shown;
  float minutes_shown;
  float seconds_shown;
  const char* what;
};

// Traced for -7 30 0: -7/15 is -0.467 hours, which floors to -1 and leaves 0.533 hours, or 32
// minutes; the 30 entered minutes add 30/15 = 2, which makes 34.
constexpr ConversionCase kConversionCases[] = {
    {15, 0, 0, 1, 0, 0, "the rate"},
    {0, 0, 0, 0, 0, 0, "all zero"},
    {45, 30, 15, 3, 2, 1, "exact quotients"},
    {7, 30, 0, 0, 30, 0, "the excess of 7/15 vanishes in the Single store"},
    {100, 0, 0, 6, 39, 59.999f, "Single rounding of the fraction (wider gives 6 40 0)"},
    {359, 59, 59.99f, 23, 59, 59.996f, "the error of hours grows 3600 times"},
    {0, 0, 899.99f, 0, 0, 59.999f, "seconds just under 60"},
    {0, 0, 900, 0, 1, 0, "seconds exactly 60 carry"},
    {0, 14, 60, 0, 1, 0, "56 + 4 seconds make one minute"},
    {14, 59, 60, 1, 0, 0, "both carries"},
    {123, 45, 6.7f, 8, 15, 0.445f, "minutes just under 15 before the floor"},
    {0, 900, 0, 1, 0, 0, "minutes exactly 60 carry"},
    {0, 1800, 0, 1, 60, 0, "one minutes carry only"},
    {0, 0, 1800, 0, 1, 60, "one seconds carry only"},
    {360, 0, 0, 24, 0, 0, "no reduction modulo 24"},
    {-7.5f, 0, 0, -1, 30, 0, "negative hours round toward minus infinity"},
    {-7, 30, 0, -1, 34, 0, "entries added with their own signs"},
    {-7, -30, 0, -1, 30, 0, "both negative"},
    {0, -1, 0, 0, -1, 56, "negative minutes are not borrowed from"},
    {0, 0, -1, 0, 0, -0.067f, "three decimals toward minus infinity"},
    {0, 0, 1, 0, 0, 0.066f, "three decimals cut, not rounded"},
};

// Comparing bit patterns tells -0 from 0, which == on floats does not.
std::uint32_t Bits(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

class ConversionTest : public EachArithmeticMode {};

TEST_P(ConversionTest, EdgeCaseTable) {
  for (const ConversionCase& c : kConversionCases) {
    SCOPED_TRACE(testing::Message()
                 << c.degrees << " " << c.minutes << " " << c.seconds << ": " << c.what);
    const TimeOfArc time = ConvertArcToTime(c.degrees, c.minutes, c.seconds);
    EXPECT_EQ(time.hours, c.hours_shown);
    EXPECT_EQ(time.minutes, c.minutes_shown);
    EXPECT_EQ(Bits(time.shown_seconds), Bits(c.seconds_shown)) << time.shown_seconds;
  }
}

TEST_P(ConversionTest, StoredSecondsKeepTheirSingleRounding) {
  EXPECT_EQ(ConvertArcToTime(100, 0, 0).seconds, 59.999542236328125f);
  // 60.00006103515625 before the carry; what the carry leaves is no whole 0.
  EXPECT_EQ(ConvertArcToTime(14, 59, 60).seconds, 6.103515625e-05f);
  // 1800/15 is 120 seconds, and the single carry takes off only 60 of them.
  EXPECT_EQ(ConvertArcToTime(0, 0, 1800).seconds, 60.0f);
}

TEST_P(ConversionTest, ExtremeEntriesConvertWithoutFault) {
  const float largest = std::numeric_limits<float>::max();
  const TimeOfArc huge = ConvertArcToTime(largest, largest, largest);
  // A quotient of this size is already whole, and a carry of 1 is far too small to change it.
  EXPECT_EQ(huge.hours, std::bit_cast<float>(RoundToSingle(Divide(Wide(largest), Wide(15)))));
  // Beyond 15 * 2^23 degrees the hours are whole and bring no minutes.
  const TimeOfArc whole = ConvertArcToTime(125829120.0f * 2, 0, 0);
  // The entry is 15 * 2^24 degrees, so the hours are exactly 2^24.
  EXPECT_EQ(whole.hours, 16777216.0f);
  EXPECT_EQ(whole.minutes, 0.0f);

  const float smallest = std::numeric_limits<float>::denorm_min();
  // Seconds of -16 subnormal steps are one step of time after the division.
  const TimeOfArc tiny = ConvertArcToTime(smallest, smallest, std::bit_cast<float>(0x80000010u));
  EXPECT_EQ(tiny.hours, 0.0f);
  EXPECT_EQ(tiny.minutes, 0.0f);
  // Rounding toward minus infinity turns even the tiniest negative value into a full -0.001.
  EXPECT_EQ(tiny.shown_seconds, -0.001f);
}

INSTANTIATE_FOR_EACH_ARITHMETIC_MODE(ConversionTest);

}  // namespace
