// The 80-bit arithmetic in both of its modes. Its divisions, in order: the operations in
// each arithmetic mode (floor, signs and underflow, denormal quotients, rounding to a
// Single, widening, comparing); the faults of the software arithmetic; the x87's control
// word and its traps.
#include "arithmetic/fpu.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <limits>

#include "tests/support/fpu_test_support.hpp"

namespace {

// Feeds hand-built bit patterns to the 80-bit operations and compares the results with exact
// expected patterns, so that signs of zero, denormals and last-place rounding all count. The
// FpuTest cases run once for each arithmetic mode. One table of faults serves two further tests:
// in software a fault comes back as an outcome, on the x87 it arrives as a signal that jumps out
// of the operation. The hardware tests select the mode, then enter the arithmetic environment
// before calculating and leave it at the end.
constexpr std::uint64_t kOne = 1ull << 63;
// The exponent field holds the power of two plus this bias, and bit 63 of the significand is the
// explicit leading 1. So kBias with kOne is 1.0, and kBias + 2 with 0xC000000000000000 is 1.5 * 4
// = 6.
constexpr std::uint16_t kBias = 0x3FFF;
constexpr std::uint16_t kNegative = 0x8000;

constexpr Extended kPlusZero = MakeExtended(0, 0);
constexpr Extended kMinusZero = MakeExtended(kNegative, 0);
constexpr Extended kMinusOne = MakeExtended(kNegative | kBias, kOne);
constexpr Extended kInfinity = MakeExtended(0x7FFF, kOne);
// 0x7FFE is the highest exponent field of a finite number; 0x7FFF is kept for infinities and NaNs.
constexpr Extended kLargest = MakeExtended(0x7FFE, ~0ull);
// An exponent field of 0 gives the lowest significand bit the weight 2^-16445, the unit in which
// the denormal cases below count.
constexpr Extended kSmallestDenormal = MakeExtended(0, 1);
constexpr Extended kQuietNaN = MakeExtended(0x7FFF, 0xC000000000000000);

// Flips the sign bit alone, without arithmetic, so it also works on zeros and infinities and does
// not depend on the mode being tested.
Extended Negated(Extended value) {
  return MakeExtended(value.sign_exponent ^ kNegative, value.significand);
}

// 2^power
constexpr Extended PowerOfTwo(int power) {
  // Holds for normal numbers only, powers from -16382 to 16383; nothing checks the range, and a
  // power outside it would spill into the wrong exponent field or the sign.
  return MakeExtended(static_cast<std::uint16_t>(kBias + power), kOne);
}

class FpuTest : public EachArithmeticMode {};

struct FloorCase {
  Extended value;
  Extended whole;
  const char* what;
};

TEST_P(FpuTest, FloorToWholeRoundsDownWithoutRangeLimit) {
  // The lowest significand bit weighs 2^(power - 63), so for 2^24 bit 38 is worth 0.5 and bit 39
  // is worth 1: -(2^24 + 0.5) must become -(2^24 + 1). From 2^63 upwards no fraction bits are left
  // and the value must come back unchanged. At 2^63 - 0.5 the positive value just loses bit 0,
  // while the negative one carries into a new exponent.
  const FloorCase cases[] = {
      {Wide(2.7f), Wide(2), "fraction cut"},
      {Wide(-0.5f), kMinusOne, "negative half goes to -1"},
      {Wide(-2), Wide(-2), "negative whole stays"},
      {Wide(0.3f), kPlusZero, "positive fraction gives +0"},
      {kMinusZero, kMinusZero, "negative zero stays negative"},
      {kPlusZero, kPlusZero, "positive zero"},
      {Wide(-1.5f), Wide(-2), "carry into the next power of two"},
      {MakeExtended(0x3FFE, ~0ull), kPlusZero, "just below 1"},
      {MakeExtended(kNegative | 0x3FFE, ~0ull), kMinusOne, "just above -1"},
      {PowerOfTwo(24), PowerOfTwo(24), "2^24"},
      {MakeExtended(kBias + 24, kOne | 1ull << 38), PowerOfTwo(24), "2^24 + 0.5"},
      {MakeExtended(kNegative | (kBias + 24), kOne | 1ull << 38),
       MakeExtended(kNegative | (kBias + 24), kOne | 1ull << 39), "-(2^24 + 0.5)"},
      {MakeExtended(kBias + 62, ~0ull), MakeExtended(kBias + 62, ~1ull), "2^63 - 0.5"},
      {MakeExtended(kNegative | (kBias + 62), ~0ull), Negated(PowerOfTwo(63)),
       "-(2^63 - 0.5) carries to -2^63"},
      {PowerOfTwo(63), PowerOfTwo(63), "2^63"},
      {MakeExtended(kBias + 63, kOne | 1), MakeExtended(kBias + 63, kOne | 1), "2^63 + 1"},
      {PowerOfTwo(64), PowerOfTwo(64), "2^64"},
      {Negated(MakeExtended(kBias + 63, ~0ull)), Negated(MakeExtended(kBias + 63, ~0ull)),
       "-(2^64 - 1)"},
      {kLargest, kLargest, "largest value"},
      {Wide(std::numeric_limits<float>::max()), Wide(std::numeric_limits<float>::max()),
       "largest Single"},
      {kInfinity, kInfinity, "infinity"},
      {Negated(kInfinity), Negated(kInfinity), "minus infinity"},
      {kSmallestDenormal, kPlusZero, "denormal"},
      {Negated(kSmallestDenormal), kMinusOne, "negative denormal"},
  };
  for (const FloorCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FloorToWhole(c.value), c.whole);
  }
}

// The result is calculated while the table is being built. The tables must therefore stay local to
// the test body: at namespace scope they would be filled before any test had its mode.
struct SignCase {
  Extended result;
  Extended expected;
  const char* what;
};

TEST_P(FpuTest, ZeroSignsAndUnderflowFollowRoundToNearest) {
  const Extended one = Wide(1);
  const Extended tiny = PowerOfTwo(-10000);
  // Some of the numbers: 2^-16000 * 2^-383 is 2^-16383, which is 2^62 units of 2^-16445. Three
  // units times 0.5 is 1.5 and goes to the even 2. Next to 1 the spacing is 2^-63 above, so adding
  // 2^-64 is a tie, but 2^-64 below. Subtracting 2^-65 + 2^-128 is thus just over half a step and
  // must give 1 - 2^-64; dropping the 2^-128 would leave a tie that goes back to 1.
  const SignCase cases[] = {
      {Add(kPlusZero, kMinusZero), kPlusZero, "+0 + -0"},
      {Add(kMinusZero, kMinusZero), kMinusZero, "-0 + -0"},
      {Subtract(kMinusZero, kPlusZero), kMinusZero, "-0 - +0"},
      {Subtract(one, one), kPlusZero, "1 - 1"},
      {Add(Negated(one), one), kPlusZero, "-1 + 1"},
      {Multiply(kPlusZero, Negated(one)), kMinusZero, "+0 * -1"},
      {Divide(kMinusZero, Wide(5)), kMinusZero, "-0 / 5"},
      {Divide(Wide(5), Negated(kInfinity)), kMinusZero, "5 / -inf"},
      {Multiply(tiny, Negated(tiny)), kMinusZero, "underflow keeps the sign"},
      {Multiply(PowerOfTwo(-16000), PowerOfTwo(-383)), MakeExtended(0, 1ull << 62),
       "denormal result"},
      {Multiply(MakeExtended(0, 3), MakeExtended(0x3FFE, kOne)), MakeExtended(0, 2),
       "denormal tie to even"},
      {Add(MakeExtended(0, 0x7FFFFFFFFFFFFFFF), kSmallestDenormal), MakeExtended(1, kOne),
       "denormals sum to the smallest normal"},
      {Add(one, PowerOfTwo(-64)), one, "tie to even stays"},
      {Add(MakeExtended(kBias, kOne | 1), PowerOfTwo(-64)), MakeExtended(kBias, kOne | 2),
       "tie to even rounds up"},
      {Subtract(one, MakeExtended(kBias - 65, kOne | 1)), MakeExtended(kBias - 1, ~0ull),
       "bits far below the tie decide it"},
  };
  for (const SignCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.result, c.expected);
  }
}

// A quotient exactly halfway between two denormals, which no normal quotient can be,
// goes to the even one; just off the half, to the nearer. Divisors of 3 times a power
// of two and of all ones, and a dividend of each range.
TEST_P(FpuTest, DenormalQuotientsOnAndNextToAHalfRoundToNearestEven) {
  const Extended six = MakeExtended(kBias + 2, 0xC000000000000000);
  // With this divisor, 3 * 2^99, a normal dividend still gives a denormal quotient. Exponent field
  // 37 with 0xC000000000000000 is 3 * 2^-16347, so the quotient is 2^-16446, half a unit; field 39
  // with 0x9000000000000000 is 9 * 2^-16347, which gives 1.5 units.
  const Extended three_by_2_to_99 = MakeExtended(kBias + 100, 0xC000000000000000);
  // The last two cases move the divisor one bit off 6. The quotient then differs from the half
  // only far below the last kept bit, so the remainder has to take part in the rounding: 15 / 6
  // goes to 2, but 15 over slightly less than 6 goes to 3.
  const SignCase cases[] = {
      {Divide(MakeExtended(0, 9), six), MakeExtended(0, 2), "1.5 denormals up to 2"},
      {Divide(MakeExtended(0, 15), six), MakeExtended(0, 2), "2.5 denormals down to 2"},
      {Divide(MakeExtended(0, 21), six), MakeExtended(0, 4), "3.5 denormals up to 4"},
      {Divide(Negated(MakeExtended(0, 9)), six), Negated(MakeExtended(0, 2)), "-1.5 to -2"},
      {Divide(MakeExtended(37, 0xC000000000000000), three_by_2_to_99), kPlusZero,
       "normal by normal: half the smallest denormal to 0"},
      {Divide(MakeExtended(39, 0x9000000000000000), three_by_2_to_99), MakeExtended(0, 2),
       "normal by normal: 1.5 denormals up to 2"},
      {Divide(MakeExtended(1, ~0ull), Wide(2)), MakeExtended(1, kOne),
       "2^63 - 0.5 denormals carry into the smallest normal"},
      {Divide(MakeExtended(1, ~0ull), MakeExtended(16447, ~0ull)), kPlusZero,
       "all-ones divisor: half the smallest denormal to 0"},
      {Divide(MakeExtended(0, 15), MakeExtended(kBias + 2, 0xBFFFFFFFFFFFFFFF)), MakeExtended(0, 3),
       "just above 2.5 denormals up to 3"},
      {Divide(MakeExtended(0, 9), MakeExtended(kBias + 2, 0xC000000000000001)), MakeExtended(0, 1),
       "just below 1.5 denormals down to 1"},
  };
  for (const SignCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.result, c.expected);
  }
}

TEST_P(FpuTest, RoundToSingleKeepsSubnormalsAndTiesToEven) {
  // The expected Single is held as its bits, because comparing floats would take -0 for +0 and a
  // NaN for unequal to itself.
  struct SingleCase {
    Extended value;
    std::uint32_t bits;
    const char* what;
  };
  // A Single keeps 24 significant bits, bits 63 to 40 here, so bit 39 alone is exactly half a step
  // and a bit below it breaks the tie. Subnormal Singles have a fixed step of 2^-149, so 1.5 *
  // 2^-149 lies between 1 and 2 steps and goes to the even 2. The value just below overflow is one
  // bit under the tie that kFaultCases expects to overflow.
  const SingleCase cases[] = {
      {PowerOfTwo(-149), 0x00000001, "smallest subnormal"},
      {PowerOfTwo(-150), 0x00000000, "half the smallest: tie to even zero"},
      {MakeExtended(kBias - 150, kOne | 1), 0x00000001, "just above half"},
      {MakeExtended(kBias - 149, 0xC000000000000000), 0x00000002, "1.5 steps: tie to even"},
      {MakeExtended(kBias - 127, 0xFFFFFF0000000000), 0x00800000,
       "tie between largest subnormal and smallest normal"},
      {Negated(kSmallestDenormal), 0x80000000, "far below: negative zero"},
      {MakeExtended(kBias, 0x8000008000000000), 0x3F800000, "1 + half ulp: even stays"},
      {MakeExtended(kBias, 0x8000018000000000), 0x3F800002, "tie rounds to even up"},
      {MakeExtended(kBias, 0x8000008000000001), 0x3F800001, "above the tie"},
      {MakeExtended(kBias + 127, 0xFFFFFF7FFFFFFFFF), 0x7F7FFFFF, "just below overflow"},
      {kQuietNaN, 0x7FC00000, "quiet NaN"},
      {Negated(kInfinity), 0xFF800000, "minus infinity"},
  };
  for (const SingleCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RoundToSingle(c.value), c.bits);
  }
}

TEST_P(FpuTest, WidenSingleIsExact) {
  EXPECT_EQ(WidenSingle(0x00000001), PowerOfTwo(-149));
  EXPECT_EQ(WidenSingle(0x80000000), kMinusZero);
  // Subnormal Singles become normal here, as the wider exponent has room for them: 23 one bits
  // counted in 2^-149 are shifted up to bit 63, with a leading power of 2^-127.
  EXPECT_EQ(WidenSingle(0x007FFFFF), MakeExtended(kBias - 127, 0xFFFFFE0000000000));
  EXPECT_EQ(WidenSingle(0x7F800000), kInfinity);
  // Widening loses nothing, so rounding back must return the very same bits.
  for (float value : {0.1f, -60.0f, 1000.0f, std::numeric_limits<float>::max()}) {
    EXPECT_EQ(RoundToSingle(Wide(value)), std::bit_cast<std::uint32_t>(value));
  }
}

TEST_P(FpuTest, CompareIsOrderedAndSigned) {
  EXPECT_EQ(Compare(kPlusZero, kMinusZero), 0);
  EXPECT_EQ(Compare(Wide(60), Wide(60)), 0);
  EXPECT_LT(Compare(Wide(59.999996f), Wide(60)), 0);
  // 60 is 0xF000000000000000 with exponent 5. One more in the last bit would vanish if the
  // operands were narrowed to a Single or a double before being compared.
  EXPECT_GT(Compare(MakeExtended(kBias + 5, 0xF000000000000001), Wide(60)), 0);
  EXPECT_LT(Compare(Negated(kInfinity), Negated(kLargest)), 0);
  EXPECT_GT(Compare(kSmallestDenormal, kMinusZero), 0);
  EXPECT_LT(Compare(Wide(-2), Wide(-1)), 0);
}

INSTANTIATE_FOR_EACH_ARITHMETIC_MODE(FpuTest);

// For operations with one operand, b is left empty. What the software reports as an outcome and
// what the x87 raises as a trap must both match the fault named here.
struct FaultCase {
  Operation operation;
  Extended a;
  Extended b;
  ArithmeticFault fault;
  const char* what;
};

// The overflow of Add is a rounding one: the addend is half of the largest value's last place, a
// tie, and the all-ones significand is odd, so it rounds up out of range. A signalling NaN has bit
// 62 clear below a set bit 63, and an unnormal has bit 63 clear with a nonzero exponent.
const FaultCase kFaultCases[] = {
    {Operation::Divide, kPlusZero, kMinusZero, ArithmeticFault::InvalidOperation, "0 / 0"},
    {Operation::Divide, kInfinity, kInfinity, ArithmeticFault::InvalidOperation, "inf / inf"},
    {Operation::Add, kInfinity, Negated(kInfinity), ArithmeticFault::InvalidOperation,
     "inf + -inf"},
    {Operation::Subtract, kInfinity, kInfinity, ArithmeticFault::InvalidOperation, "inf - inf"},
    {Operation::Multiply, kMinusZero, kInfinity, ArithmeticFault::InvalidOperation, "0 * inf"},
    {Operation::Add, MakeExtended(0x7FFF, 0xA000000000000000), kPlusZero,
     ArithmeticFault::InvalidOperation, "signalling NaN operand"},
    {Operation::Multiply, MakeExtended(kBias, 1ull << 62), kPlusZero,
     ArithmeticFault::InvalidOperation, "unnormal operand"},
    {Operation::Compare, kQuietNaN, kPlusZero, ArithmeticFault::InvalidOperation,
     "ordered compare with a quiet NaN"},
    {Operation::FloorToWhole,
     MakeExtended(0x7FFF, 0xA000000000000000),
     {},
     ArithmeticFault::InvalidOperation,
     "floor of a signalling NaN"},
    {Operation::Divide, Wide(1), kMinusZero, ArithmeticFault::DivisionByZero, "1 / -0"},
    {Operation::Divide, kSmallestDenormal, kPlusZero, ArithmeticFault::DivisionByZero,
     "denormal / 0"},
    {Operation::Multiply, kLargest, Wide(2), ArithmeticFault::Overflow, "largest * 2"},
    {Operation::Add, kLargest, MakeExtended(0x7FFE - 64, kOne), ArithmeticFault::Overflow,
     "rounding up past the largest"},
    {Operation::Divide, kLargest, Wide(0.5f), ArithmeticFault::Overflow, "largest / 0.5"},
    {Operation::RoundToSingle,
     MakeExtended(kBias + 127, 0xFFFFFF8000000000),
     {},
     ArithmeticFault::Overflow,
     "Single tie rounds past the largest Single"},
    {Operation::RoundToSingle,
     PowerOfTwo(200),
     {},
     ArithmeticFault::Overflow,
     "far beyond the Single range"},
};

TEST(SoftwareArithmeticFaults, ReachTheHandlerInsteadOfAResult) {
  SelectArithmeticMode(ArithmeticMode::Software);
  for (const FaultCase& c : kFaultCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CurrentModeOutcome(c.operation, c.a, c.b), FaultOutcome(c.fault));
  }
  // Widening takes the bits of a Single and has no Operation value, so it cannot be a row of the
  // table. 0x7FA00000 is a signalling NaN.
  EXPECT_EQ(CurrentModeWidenOutcome(0x7FA00000), FaultOutcome(ArithmeticFault::InvalidOperation));
  // A quiet NaN passes through the arithmetic without a fault.
  EXPECT_EQ(CurrentModeOutcome(Operation::Add, kQuietNaN, Wide(1)), ValueOutcome(kQuietNaN));
  // This test has no fixture to restore the mode, and the tests after it would otherwise inherit
  // Software.
  SelectArithmeticMode(ArithmeticMode::Hardware);
}

#ifdef ZEPHORIN_X87_REFERENCE

// Without the reserved bits, which some processors read back as set.
std::uint16_t X87ControlWord() {
  std::uint16_t control_word;
  asm volatile("fnstcw %0" : "=m"(control_word));
  return control_word & 0x1F3F;
}

TEST(HardwareArithmetic, EnterSetsTheRunControlWordAndLeaveGivesTheSystemsBack) {
  if (!HardwareArithmeticPresent()) GTEST_SKIP() << "this build has no hardware arithmetic";
  SelectArithmeticMode(ArithmeticMode::Hardware);
  // Read before entering, since this is the value that leaving has to bring back.
  const std::uint16_t system_control_word = X87ControlWord();
  EnterArithmeticEnvironment();
  // By the x87's layout: invalid operation, division by zero and overflow are unmasked and so
  // trap, while denormal operand, underflow and inexact stay masked; precision is the full 64 bits
  // and rounding is to nearest.
  EXPECT_EQ(X87ControlWord(), 0x1332);
  EXPECT_EQ(FloorToWhole(Wide(-0.5f)), kMinusOne);
  EXPECT_EQ(X87ControlWord(), 0x1332) << "FloorToWhole restores the rounding";
  EXPECT_EQ(Add(Wide(1), PowerOfTwo(-64)), Wide(1)) << "back to nearest";
  LeaveArithmeticEnvironment();
  EXPECT_EQ(X87ControlWord(), system_control_word);
}

// The traps are caught as POSIX signals; the Windows build's come as exceptions, which
// the program's own runs check.
#ifdef SA_SIGINFO
sigjmp_buf trap_return;
// Written in the signal handler and read after the jump, so volatile keeps the test from using an
// older value.
volatile int trap_code = 0;

// Must not return: the behaviour after returning from the handler of a SIGFPE raised by the
// processor is undefined. Jumping to trap_return abandons the operation and makes sigsetjmp yield
// 1.
[[noreturn]] void CatchTrap(int, siginfo_t* info, void*) {
  trap_code = info->si_code;
  siglongjmp(trap_return, 1);
}

ArithmeticFault FaultOfTrap(int code) {
  if (code == FPE_FLTDIV) return ArithmeticFault::DivisionByZero;
  if (code == FPE_FLTOVF) return ArithmeticFault::Overflow;
  // The code is 0 when no trap came, so a case that did not fault fails here too.
  EXPECT_EQ(code, FPE_FLTINV);
  return ArithmeticFault::InvalidOperation;
}

// The x87 raises an unmasked fault only at its next instruction; each operation
// must fault before it returns, as the report names the step that failed.
TEST(HardwareArithmetic, FaultsTrapInsideTheFaultingOperation) {
  if (!HardwareArithmeticPresent()) GTEST_SKIP() << "this build has no hardware arithmetic";
  SelectArithmeticMode(ArithmeticMode::Hardware);
  struct sigaction action = {};
  struct sigaction previous = {};
  action.sa_sigaction = CatchTrap;
  // Without this flag the handler would not be given the siginfo_t that carries the kind of fault.
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGFPE, &action, &previous), 0);
  for (const FaultCase& c : kFaultCases) {
    SCOPED_TRACE(c.what);
    EnterArithmeticEnvironment();  // the trap leaves the x87 reset
    // Changed between sigsetjmp and a possible siglongjmp; a local that is not volatile would have
    // an indeterminate value after the jump.
    volatile bool returned = false;
    // Cleared so that a case that does not trap cannot pass on the code of the case before it.
    trap_code = 0;
    // The 1 saves the signal mask as well. SIGFPE is blocked while its handler runs, and the jump
    // must unblock it or the next case's trap could not be delivered.
    if (sigsetjmp(trap_return, 1) == 0) {
      CurrentModeOutcome(c.operation, c.a, c.b);
      returned = true;
    }
    EXPECT_FALSE(returned);
    EXPECT_EQ(FaultOfTrap(trap_code), c.fault);
  }
  // The last case of the table ended in a trap too, so the environment has to be entered afresh
  // before the widening.
  EnterArithmeticEnvironment();
  volatile bool returned = false;
  if (sigsetjmp(trap_return, 1) == 0) {
    WidenSingle(0x7FA00000);
    returned = true;
  }
  EXPECT_FALSE(returned) << "widening a signalling NaN";
  LeaveArithmeticEnvironment();
  // Gives SIGFPE back its earlier handling, so that a later stray fault does not jump into this
  // finished test's frame.
  sigaction(SIGFPE, &previous, nullptr);
}

#endif

#endif

}  // namespace
