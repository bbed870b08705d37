// The integer arithmetic against the x87 itself wherever the processor has one, on
// every pair of the operands where the two could part; and whole conversions in both
// modes of a build that has the two.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "arithmetic/fpu.hpp"
#include "dialogue/conversion.hpp"
#include "tests/support/fpu_operands.hpp"
#include "tests/support/fpu_test_support.hpp"

namespace {

#ifdef ZEPHORIN_X87_REFERENCE

// Runs the same operands through the software arithmetic and the x87 and requires equal outcomes,
// first for single operations, then for whole conversions compared bit for bit. The arithmetic
// mode is shared state that outlasts a call, so the helpers select the mode they need before
// calculating, and Hardware is put back when a test has changed it. The fixture does that in
// TearDown; the conversion test, which has no fixture, does it on its last line.
class FpuDifferentialTest : public testing::Test {
 protected:
  void TearDown() override { SelectArithmeticMode(ArithmeticMode::Hardware); }
};

// Selects the mode on each call, so a comparison does not depend on what ran before it.
Outcome InSoftware(Operation operation, Extended a, Extended b) {
  SelectArithmeticMode(ArithmeticMode::Software);
  return CurrentModeOutcome(operation, a, b);
}

TEST_F(FpuDifferentialTest, EveryPairOfSpecialOperandsMatchesTheX87) {
  const std::vector<Extended> operands = SpecialOperands();
  for (Operation operation : {Operation::Add, Operation::Subtract, Operation::Multiply,
                              Operation::Divide, Operation::Compare}) {
    // The full square of operands covers both orders of each pair, which matters for subtraction,
    // division and the choice between two NaNs.
    for (const Extended& a : operands) {
      for (const Extended& b : operands) {
        // Stops at the first difference, as one fault in an operation could otherwise fail for a
        // large share of the pairs; the single-operand loop below is short enough to go on.
        ASSERT_EQ(InSoftware(operation, a, b), X87Outcome(operation, a, b))
            << OperationName(operation) << " of " << testing::PrintToString(a) << " and "
            << testing::PrintToString(b);
      }
    }
  }
  for (Operation operation : {Operation::FloorToWhole, Operation::RoundToSingle}) {
    for (const Extended& a : operands) {
      EXPECT_EQ(InSoftware(operation, a, {}), X87Outcome(operation, a, {}))
          << OperationName(operation) << " of " << testing::PrintToString(a);
    }
  }
}

TEST_F(FpuDifferentialTest, WidenSingleMatchesTheX87) {
  std::vector<std::uint32_t> singles(std::begin(kBoundarySingles), std::end(kBoundarySingles));
  for (float value : kConversionSingles) singles.push_back(std::bit_cast<std::uint32_t>(value));
  SelectArithmeticMode(ArithmeticMode::Software);
  for (std::uint32_t single : singles) {
    // Flipping the top bit tries each value with both signs, whichever it came with: 0x3F800000
    // (1.0) is also tried as 0xBF800000 (-1.0).
    for (std::uint32_t signed_single : {single, single ^ 0x80000000u}) {
      EXPECT_EQ(CurrentModeWidenOutcome(signed_single), X87WidenOutcome(signed_single))
          << std::hex << signed_single;
    }
  }
}

struct Entries {
  float degrees;
  float minutes;
  float seconds;
};

// The mode is selected before the environment is entered, and the environment is left before
// returning, so the two modes can be run one after the other.
TimeOfArc ConvertInMode(ArithmeticMode mode, const Entries& entries) {
  SelectArithmeticMode(mode);
  EnterArithmeticEnvironment();
  const TimeOfArc time = ConvertArcToTime(entries.degrees, entries.minutes, entries.seconds);
  LeaveArithmeticEnvironment();
  return time;
}

void ExpectSameConversion(const Entries& entries) {
  const TimeOfArc hardware = ConvertInMode(ArithmeticMode::Hardware, entries);
  const TimeOfArc software = ConvertInMode(ArithmeticMode::Software, entries);
  // Comparing bits tells 0.0 from -0.0, which == would take as equal, and accepts identical NaNs,
  // which == would reject.
  auto bits = [](float value) { return std::bit_cast<std::uint32_t>(value); };
  EXPECT_EQ(bits(software.hours), bits(hardware.hours));
  EXPECT_EQ(bits(software.minutes), bits(hardware.minutes));
  EXPECT_EQ(bits(software.seconds), bits(hardware.seconds));
  EXPECT_EQ(bits(software.shown_seconds), bits(hardware.shown_seconds));
}

// Any finite Single, or a short decimal of the kind typed at the prompts.
float RandomEntry(std::mt19937_64& random) {
  switch (random() % 3) {
    case 0: {
      float value;
      // Draws again for infinities and for NaNs, the only values not equal to themselves.
      do {
        value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
      } while (!(value == value) || value == std::numeric_limits<float>::infinity() ||
               value == -std::numeric_limits<float>::infinity());
      return value;
    }
    case 1:
      // Gives -1000.00 to 1000.00 in steps of 0.01. The remainder becomes an int before the
      // subtraction, which would wrap around in the unsigned type.
      return static_cast<float>(static_cast<int>(random() % 200001) - 100000) / 100;
    default:
      // Whole numbers from -3600 to 3600.
      return static_cast<float>(static_cast<int>(random() % 7201) - 3600);
  }
}

TEST(FpuModes, WholeConversionsAgreeInBothModes) {
  if (!HardwareArithmeticPresent()) GTEST_SKIP() << "this build has no hardware arithmetic";
  for (float degrees : kConversionSingles) {
    for (float minutes : kConversionSingles) {
      for (float seconds : {0.0f, 59.99f, 60.0f, 899.99f, 6.7f, -1.0f}) {
        SCOPED_TRACE(testing::Message() << degrees << " " << minutes << " " << seconds);
        ExpectSameConversion({degrees, minutes, seconds});
      }
    }
  }
  // A fixed seed repeats the same entries on every run, so a failure can be reproduced.
  std::mt19937_64 random(20261231);
  for (int entry = 0; entry < 5000; ++entry) {
    // Braces evaluate their elements from left to right, so the draws go to degrees, minutes and
    // seconds in that order with any compiler.
    const Entries entries{RandomEntry(random), RandomEntry(random), RandomEntry(random)};
    SCOPED_TRACE(testing::Message()
                 << entries.degrees << " " << entries.minutes << " " << entries.seconds);
    ExpectSameConversion(entries);
    // Also true if the grid above failed, in which case a single random entry is tried before
    // stopping.
    if (HasFailure()) break;
  }
  SelectArithmeticMode(ArithmeticMode::Hardware);
}

#endif

}  // namespace
