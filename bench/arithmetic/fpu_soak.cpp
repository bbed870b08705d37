// Soak of the integer arithmetic against the x87: random operands of every kind
// the arithmetic can meet, each operation run both ways, every difference in value
// or in fault counted. Usage: fpu_soak [operands per operation] [seed]
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "arithmetic/fpu.hpp"
#include "tests/support/fpu_operands.hpp"
#include "tests/support/fpu_outcomes.hpp"

#ifndef ZEPHORIN_X87_REFERENCE

// Without ZEPHORIN_X87_REFERENCE the program only says there is nothing to compare with and exits
// with 0. With it, one seeded source feeds operand pairs to each operation in turn, X87Outcome and
// CurrentModeOutcome work on the same pair, and the two outcomes are compared whole. The exit
// status is 1 if any pair differed.
int main() {
  std::puts("no x87 on this target to compare with");
  return 0;
}

#else

namespace {

void Print(const Extended& value) {
  std::printf("%04x:%016llx", value.sign_exponent,
              static_cast<unsigned long long>(value.significand));
}

void PrintOutcome(const Outcome& outcome) {
  if (outcome.fault) {
    std::printf("fault %d", static_cast<int>(*outcome.fault));
  } else {
    Print(outcome.value);
    std::printf(" single %08x order %d", outcome.single, outcome.order);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const long long count = argc > 1 ? std::atoll(argv[1]) : 10'000'000;
  const unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  // One source runs on through all the operations, so meeting a difference again in a later
  // operation takes the same count as well as the same seed.
  RandomOperandSource source{std::mt19937_64(seed)};
  // Selected before the first CurrentModeOutcome call, so that the outcomes printed as software
  // come from the integer arithmetic.
  SelectArithmeticMode(ArithmeticMode::Software);
  long long total_differences = 0;
  for (const auto& entry : kOperationNames) {
    long long differences = 0;
    long long faults = 0;
    for (long long pass = 0; pass < count; ++pass) {
      const RandomOperandSource::Pair operands = source.Operands();
      const Outcome x87 = X87Outcome(entry.operation, operands.a, operands.b);
      const Outcome software = CurrentModeOutcome(entry.operation, operands.a, operands.b);
      // Counted before the comparison, so pairs on which both sides fault alike are included.
      if (x87.fault) ++faults;
      if (software == x87) continue;
      // The count goes on past the five printed: a sixth difference shows only in the totals.
      if (++differences <= 5) {
        std::printf("%s ", entry.name);
        Print(operands.a);
        std::printf(" ");
        Print(operands.b);
        std::printf(": x87 ");
        PrintOutcome(x87);
        std::printf(", software ");
        PrintOutcome(software);
        std::printf("\n");
      }
    }
    std::printf("%-14s %lld operands, %lld differences (%lld faulting on the x87)\n", entry.name,
                count, differences, faults);
    total_differences += differences;
  }
  std::printf("total differences: %lld\n", total_differences);
  return total_differences == 0 ? 0 : 1;
}

#endif
