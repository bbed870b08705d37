// Soak of the integer arithmetic against the x87: random operands of every kind
// the arithmetic can meet, each operation run both ways, every difference in value
// or in fault counted. Usage: fpu_soak [operands per operation] [seed]
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "../tests/unit/fpu_outcomes.hpp"
#include "platform/fpu.hpp"

#ifndef ZEPHORIN_X87_REFERENCE

int main() {
  std::puts("no x87 on this target to compare with");
  return 0;
}

#else

namespace {

constexpr std::uint64_t kOne = 1ull << 63;
constexpr int kBias = 0x3FFF;
constexpr int kTop = 0x7FFF;

struct Soak {
  std::mt19937_64 random;
};

struct Operands {
  Extended a;
  Extended b;
};

int Uniform(Soak& soak, int low, int high) {
  return low + static_cast<int>(soak.random() % static_cast<std::uint64_t>(high - low + 1));
}

// All random, or long runs of equal bits with a few flipped, which puts many
// results on or right next to a tie of the rounding.
std::uint64_t RandomSignificand(Soak& soak) {
  switch (soak.random() % 4) {
    case 0:
    case 1:
      return soak.random();
    case 2: {
      std::uint64_t bits = (soak.random() & 1) != 0 ? ~0ull : 0;
      for (int flips = Uniform(soak, 0, 3); flips > 0; --flips)
        bits ^= 1ull << (soak.random() % 64);
      return bits;
    }
    default:
      return soak.random() & (~0ull << (soak.random() % 64));
  }
}

// Encoded as the x87 produces it: integer bit set for normals, clear for
// denormals; at the top exponent mostly infinities, sometimes NaNs.
Extended RandomWithExponent(Soak& soak, int exponent) {
  if (exponent < 0) exponent = 0;
  if (exponent > kTop) exponent = kTop;
  const std::uint16_t sign_exponent =
      static_cast<std::uint16_t>(((soak.random() & 1) != 0 ? 0x8000 : 0) | exponent);
  std::uint64_t significand = RandomSignificand(soak);
  if (exponent == 0) {
    significand &= ~kOne;
  } else if (exponent == kTop) {
    significand = soak.random() % 8 != 0 ? kOne : significand | kOne;  // quiet or signalling
  } else {
    significand |= kOne;
  }
  return {significand, sign_exponent};
}

Extended RandomSingle(Soak& soak) {
  for (;;) {
    const Outcome widened =
        X87WidenOutcome(std::bit_cast<float>(static_cast<std::uint32_t>(soak.random())));
    if (!widened.fault) return widened.value;
  }
}

Operands RandomOperands(Soak& soak) {
  const int a_exponent = Uniform(soak, 0, kTop);
  switch (soak.random() % 8) {
    case 0:  // anywhere
      return {RandomWithExponent(soak, a_exponent),
              RandomWithExponent(soak, Uniform(soak, 0, kTop))};
    case 1:  // close exponents: cancellation and long alignment in sums
    case 2: {
      const int near = Uniform(soak, 1, kTop - 1);
      return {RandomWithExponent(soak, near),
              RandomWithExponent(soak, near + Uniform(soak, -70, 70))};
    }
    case 3: {  // products and quotients around the denormal range
      const int target = Uniform(soak, -70, 5);
      const int b_exponent =
          (soak.random() & 1) != 0 ? target + kBias - a_exponent : a_exponent + kBias - target;
      return {RandomWithExponent(soak, a_exponent), RandomWithExponent(soak, b_exponent)};
    }
    case 4: {  // products and quotients around the overflow
      const int target = kTop - 1 + Uniform(soak, -3, 3);
      const int b_exponent =
          (soak.random() & 1) != 0 ? target + kBias - a_exponent : a_exponent + kBias - target;
      return {RandomWithExponent(soak, a_exponent), RandomWithExponent(soak, b_exponent)};
    }
    case 5:
      return {RandomSingle(soak), RandomSingle(soak)};
    case 6:  // whole numbers and fractions, and the range of Single
      return {RandomWithExponent(soak, kBias + Uniform(soak, -160, 130)),
              RandomWithExponent(soak, kBias + Uniform(soak, -70, 70))};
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
      const Extended edge = edges[soak.random() % std::size(edges)];
      const Extended other = RandomWithExponent(soak, a_exponent);
      return (soak.random() & 1) != 0 ? Operands{edge, other} : Operands{other, edge};
    }
  }
}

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
  Soak soak{std::mt19937_64(seed)};
  SelectArithmeticMode(ArithmeticMode::Software);
  constexpr struct {
    Operation operation;
    const char* name;
  } kOperations[] = {{Operation::Add, "Add"},
                     {Operation::Subtract, "Subtract"},
                     {Operation::Multiply, "Multiply"},
                     {Operation::Divide, "Divide"},
                     {Operation::Compare, "Compare"},
                     {Operation::FloorToWhole, "FloorToWhole"},
                     {Operation::RoundToSingle, "RoundToSingle"}};
  long long total_differences = 0;
  for (const auto& entry : kOperations) {
    long long differences = 0;
    long long faults = 0;
    for (long long pass = 0; pass < count; ++pass) {
      const Operands operands = RandomOperands(soak);
      const Outcome x87 = X87Outcome(entry.operation, operands.a, operands.b);
      const Outcome software = CurrentModeOutcome(entry.operation, operands.a, operands.b);
      if (x87.fault) ++faults;
      if (software == x87) continue;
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
