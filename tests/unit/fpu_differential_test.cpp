// The integer arithmetic against the x87 itself, on the operands where the two
// could part: zeros, denormals, ties of both roundings, the ends of the range,
// NaNs and the encodings the x87 refuses.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "dialogue/conversion.hpp"
#include "fpu_test_support.hpp"
#include "platform/fpu.hpp"

namespace {

// The 80-bit format stores the leading 1 of the significand explicitly, as bit 63. With the
// exponent field at kBias this significand is the value 1, and one unit in the last place is then
// 2^-63.
constexpr std::uint64_t kOne = 1ull << 63;
constexpr std::uint16_t kBias = 0x3FFF;

// Used only in failure messages. The switch has no default, so a compiler can warn when an
// operation is added without a name.
const char* OperationName(Operation operation) {
  switch (operation) {
    case Operation::Add:
      return "Add";
    case Operation::Subtract:
      return "Subtract";
    case Operation::Multiply:
      return "Multiply";
    case Operation::Divide:
      return "Divide";
    case Operation::FloorToWhole:
      return "FloorToWhole";
    case Operation::RoundToSingle:
      return "RoundToSingle";
    case Operation::Compare:
      return "Compare";
  }
  return "?";
}

// The entries of the conversion's edge cases and its constants.
constexpr float kConversionSingles[] = {15,     0,       45,  30,  7,  100, 359,  59,
                                        59.99f, 899.99f, 900, 14,  60, 123, 6.7f, 1800,
                                        360,    -7.5f,   -7,  -30, -1, 1,   -60,  1000};

std::vector<float> BoundarySingles() {
  return {std::numeric_limits<float>::denorm_min(),
          std::bit_cast<float>(0x007FFFFFu),
          std::numeric_limits<float>::min(),
          std::numeric_limits<float>::max(),
          std::numeric_limits<float>::infinity(),
          std::bit_cast<float>(0x7FC00000u),
          std::bit_cast<float>(0x7FC12345u),
          std::bit_cast<float>(0x7FA00000u),
          0.1f,
          3.0f,
          16777216.0f,
          16777217.0f};
}

// Builds the operand list: each magnitude with both signs, then the widened Singles. It leaves
// software mode selected, so a caller has to select the mode it needs afterwards, as InMode does.
std::vector<Extended> SpecialOperands() {
  // The ties sit exactly halfway between two results. For example, 0x8000000080000000 is 1 +
  // 2^-32, and its square is 1 + 2^-31 + 2^-64, whose last term is half a unit in the last place.
  const std::vector<Extended> magnitudes = {
      MakeExtended(0, 0),
      MakeExtended(0, 1),                   // smallest denormal
      MakeExtended(0, 0x7FFFFFFFFFFFFFFF),  // largest denormal
      MakeExtended(0, 0x4000000000000001),  // denormal with the low bit set
      MakeExtended(0, kOne),                // pseudo-denormal
      MakeExtended(1, kOne),                // smallest normal
      MakeExtended(1, kOne | 1),
      MakeExtended(kBias, kOne),      // 1
      MakeExtended(kBias, kOne | 1),  // 1 + ulp
      MakeExtended(kBias, kOne | 2),
      MakeExtended(kBias, 0xC000000000000000),  // 1.5
      MakeExtended(kBias, ~0ull),               // 2 - ulp
      MakeExtended(kBias - 1, ~0ull),           // 1 - half ulp
      MakeExtended(kBias + 1, kOne),            // 2
      MakeExtended(kBias - 64, kOne),           // half an ulp of 1
      MakeExtended(kBias - 65, kOne),
      MakeExtended(kBias - 64, kOne | 1),
      MakeExtended(kBias - 63, 0xC000000000000000),
      MakeExtended(kBias, 0x8000000080000000),  // squares to a tie
      MakeExtended(kBias, 0x8000000180000000),
      MakeExtended(kBias, 0x8000008000000000),  // Single ties
      MakeExtended(kBias, 0x8000018000000000),
      MakeExtended(kBias, 0x8000008000000001),
      MakeExtended(kBias + 127, 0xFFFFFF8000000000),  // largest Single + half ulp
      MakeExtended(kBias + 127, 0xFFFFFF7FFFFFFFFF),
      MakeExtended(kBias - 150, kOne),  // half the smallest subnormal Single
      MakeExtended(kBias - 150, kOne | 1),
      MakeExtended(kBias - 149, 0xC000000000000000),
      MakeExtended(kBias - 127, 0xFFFFFF0000000000),  // between subnormal and normal Single
      MakeExtended(kBias + 62, ~0ull),                // 2^63 - 0.5
      MakeExtended(kBias + 63, kOne),                 // 2^63
      MakeExtended(kBias + 63, ~0ull),                // 2^64 - 1
      MakeExtended(kBias + 64, kOne),                 // 2^64
      MakeExtended(kBias + 24, kOne | 1ull << 38),    // 2^24 + 0.5
      MakeExtended(0x3000, 0xAAAAAAAAAAAAAAAA),
      MakeExtended(0x5000, 0xD555555555555555),
      MakeExtended(0x7FFE, kOne),
      MakeExtended(0x7FFE, ~0ull),               // largest
      MakeExtended(0x7FFF, kOne),                // infinity
      MakeExtended(0x7FFF, 0xC000000000000000),  // quiet NaNs
      MakeExtended(0x7FFF, 0xC000000000000123),
      MakeExtended(0x7FFF, 0xA000000000000000),  // signalling NaN
      MakeExtended(kBias, 1ull << 62),           // unnormal
      MakeExtended(0x7FFF, 0),                   // pseudo-infinity
      MakeExtended(0x7FFF, 0x4000000000000000),  // pseudo-NaN
  };
  std::vector<Extended> operands;
  for (const Extended& magnitude : magnitudes) {
    operands.push_back(magnitude);
    // The top bit of the 16-bit field is the sign, and the 15 bits below it are the exponent.
    operands.push_back(MakeExtended(magnitude.sign_exponent | 0x8000, magnitude.significand));
  }
  SelectArithmeticMode(ArithmeticMode::Software);
  for (float value : kConversionSingles) operands.push_back(WidenSingle(value));
  for (float value : BoundarySingles()) {
    // A value whose widening faults yields no operand. Its outcome is still compared, in
    // WidenSingleMatchesTheX87.
    if (CurrentModeWidenOutcome(value).fault) continue;
    operands.push_back(WidenSingle(value));
    operands.push_back(WidenSingle(-value));
  }
  return operands;
}

// The mode stays selected after the call. Operations on one operand are given an empty b.
Outcome InMode(ArithmeticMode mode, Operation operation, Extended a, Extended b) {
  SelectArithmeticMode(mode);
  return CurrentModeOutcome(operation, a, b);
}

// A skip in SetUp keeps the test body from running. The mode is shared state that the tests switch
// back and forth, so TearDown puts hardware mode back for whatever test runs next.
class FpuDifferentialTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!HardwareArithmeticPresent()) {
      GTEST_SKIP() << "no x87 in this build to compare the integer arithmetic with";
    }
  }
  void TearDown() override { SelectArithmeticMode(ArithmeticMode::Hardware); }
};

#ifdef ZEPHORIN_X87_REFERENCE

// Both orders of each pair are run, since a - b and b - a, or a / b and b / a, are different
// cases. Operands are also paired with themselves.
TEST_F(FpuDifferentialTest, EveryPairOfSpecialOperandsMatchesTheX87) {
  const std::vector<Extended> operands = SpecialOperands();
  for (Operation operation : {Operation::Add, Operation::Subtract, Operation::Multiply,
                              Operation::Divide, Operation::Compare}) {
    for (const Extended& a : operands) {
      for (const Extended& b : operands) {
        const Outcome expected = X87Outcome(operation, a, b);
        const Outcome software = InMode(ArithmeticMode::Software, operation, a, b);
        // Fatal, so that the first mismatch ends the test: there are more than 60,000
        // combinations, and one wrong rounding could fail a great many of them.
        ASSERT_EQ(software, expected)
            << OperationName(operation) << " of " << testing::PrintToString(a) << " and "
            << testing::PrintToString(b);
      }
    }
  }
  for (Operation operation : {Operation::FloorToWhole, Operation::RoundToSingle}) {
    for (const Extended& a : operands) {
      EXPECT_EQ(InMode(ArithmeticMode::Software, operation, a, {}), X87Outcome(operation, a, {}))
          << OperationName(operation) << " of " << testing::PrintToString(a);
    }
  }
}

TEST_F(FpuDifferentialTest, WidenSingleMatchesTheX87) {
  std::vector<float> singles = BoundarySingles();
  for (float value : kConversionSingles) singles.push_back(value);
  SelectArithmeticMode(ArithmeticMode::Software);
  for (float value : singles) {
    // Negation also brings in -0, which neither list of Singles holds.
    for (float signed_value : {value, -value}) {
      // The bit pattern is printed because NaNs with different payloads would look alike as
      // floats.
      EXPECT_EQ(CurrentModeWidenOutcome(signed_value), X87WidenOutcome(signed_value))
          << std::bit_cast<std::uint32_t>(signed_value);
    }
  }
}

#endif

struct Entries {
  float degrees;
  float minutes;
  float seconds;
};

// The mode is selected before the environment is entered and the environment is left before
// returning, so the comparisons of the caller run outside it.
TimeOfArc ConvertInMode(ArithmeticMode mode, const Entries& entries) {
  SelectArithmeticMode(mode);
  EnterArithmeticEnvironment();
  const TimeOfArc time = ConvertArcToTime(entries.degrees, entries.minutes, entries.seconds);
  LeaveArithmeticEnvironment();
  return time;
}

// Runs the same entries through both arithmetics. The fields are compared as bits, so that 0
// against -0 counts as a difference and equal NaNs count as a match.
void ExpectSameConversion(const Entries& entries) {
  const TimeOfArc hardware = ConvertInMode(ArithmeticMode::Hardware, entries);
  const TimeOfArc software = ConvertInMode(ArithmeticMode::Software, entries);
  auto bits = [](float value) { return std::bit_cast<std::uint32_t>(value); };
  EXPECT_EQ(bits(software.hours), bits(hardware.hours));
  EXPECT_EQ(bits(software.minutes), bits(hardware.minutes));
  EXPECT_EQ(bits(software.seconds), bits(hardware.seconds));
  EXPECT_EQ(bits(software.shown_seconds), bits(hardware.shown_seconds));
}

// Any finite Single, or a short decimal of the kind typed at the prompts.
float RandomEntry(std::mt19937_64& random) {
  // Each of the three kinds comes up about a third of the time.
  switch (random() % 3) {
    case 0: {
      float value;
      do {
        // Takes the low 32 bits of the draw as a Single, so all exponents turn up, subnormals
        // included. The loop draws again for a NaN, the one value unequal to itself, and for
        // either infinity.
        value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
      } while (!(value == value) || value == std::numeric_limits<float>::infinity() ||
               value == -std::numeric_limits<float>::infinity());
      return value;
    }
    case 1:
      // Hundredths from -1000.00 to 1000.00: a remainder of 112345 becomes 12345 and then 123.45.
      // The cast to int comes before the subtraction because the draw is unsigned and could not go
      // below 0.
      return static_cast<float>(static_cast<int>(random() % 200001) - 100000) / 100;
    default:
      // Whole numbers from -3600 to 3600.
      return static_cast<float>(static_cast<int>(random() % 7201) - 3600);
  }
}

// First the 24 * 24 * 6 = 3456 combinations of fixed entries, then 5000 random ones.
TEST_F(FpuDifferentialTest, WholeConversionsAgreeInBothModes) {
  for (float degrees : kConversionSingles) {
    for (float minutes : kConversionSingles) {
      for (float seconds : {0.0f, 59.99f, 60.0f, 899.99f, 6.7f, -1.0f}) {
        SCOPED_TRACE(testing::Message() << degrees << " " << minutes << " " << seconds);
        ExpectSameConversion({degrees, minutes, seconds});
      }
    }
  }
  // The fixed seed gives the same entries on every run, so a failure can be repeated.
  std::mt19937_64 random(20261231);
  for (int entry = 0; entry < 5000; ++entry) {
    // Braces guarantee evaluation from left to right, so the three draws always fill the same
    // fields. Function arguments would give no such order.
    const Entries entries{RandomEntry(random), RandomEntry(random), RandomEntry(random)};
    SCOPED_TRACE(testing::Message()
                 << entries.degrees << " " << entries.minutes << " " << entries.seconds);
    ExpectSameConversion(entries);
    // Stops at the first failing entry to keep the log short. A failure in the loops above counts
    // as well, and then only one random entry is run.
    if (HasFailure()) break;
  }
}

}  // namespace
