// Writes the x87's reference outcomes that every build's integer arithmetic must
// reproduce bit for bit: each special operand in both places of every operation, every
// pair of NaNs and infinities, the edges of WidenSingle, and a fixed draw of random
// operands. Runs on x86 only.
// Usage: fpu_reference_generator OUTPUT_FILE
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <random>
#include <vector>

#include "tests/support/fpu_operands.hpp"
#include "tests/support/fpu_reference_records.hpp"

#ifndef ZEPHORIN_X87_REFERENCE
#error "the reference outcomes come from the x87: build the generator for x86"
#endif

namespace {

constexpr Operation kBinaryOperations[] = {Operation::Add, Operation::Subtract, Operation::Multiply,
                                           Operation::Divide, Operation::Compare};
constexpr Operation kUnaryOperations[] = {Operation::FloorToWhole, Operation::RoundToSingle};
constexpr int kRandomPerOperation = 40;
constexpr Extended kNaNsAndInfinities[] = {
    {0x8000000000000000, 0x7FFF}, {0x8000000000000000, 0xFFFF}, {0xC000000000000000, 0x7FFF},
    {0xC000000000000000, 0xFFFF}, {0xC000000000000123, 0x7FFF}, {0xC000000000000123, 0xFFFF}};
constexpr int kRandomSingles = 40;

ReferenceRecord Recorded(const ReferenceCase& operands) {
  return {operands, X87ReferenceOutcome(operands)};
}

std::vector<ReferenceRecord> Records() {
  const std::vector<Extended> special = SpecialOperands();
  RandomOperandSource source{std::mt19937_64(20261231)};
  // A stride prime to the number of special operands puts each of them once in
  // either place of a binary operation.
  std::size_t stride = 37;
  while (std::gcd(stride, special.size()) != 1) ++stride;
  std::vector<ReferenceRecord> records;
  for (std::size_t offset = 0; offset < std::size(kBinaryOperations); ++offset) {
    const Operation operation = kBinaryOperations[offset];
    for (std::size_t i = 0; i < special.size(); ++i) {
      const Extended& b = special[(i * stride + offset * 11) % special.size()];
      records.push_back(Recorded({operation, special[i], b}));
    }
    for (int draw = 0; draw < kRandomPerOperation; ++draw) {
      const RandomOperandSource::Pair pair = source.Operands();
      records.push_back(Recorded({operation, pair.a, pair.b}));
    }
    // Which of two NaNs comes through, and infinities with NaNs, in every order.
    if (operation == Operation::Compare) continue;
    for (const Extended& a : kNaNsAndInfinities) {
      for (const Extended& b : kNaNsAndInfinities) records.push_back(Recorded({operation, a, b}));
    }
  }
  for (const Operation operation : kUnaryOperations) {
    for (const Extended& a : special) records.push_back(Recorded({operation, a}));
    for (int draw = 0; draw < kRandomPerOperation; ++draw) {
      records.push_back(Recorded({operation, source.Operands().a}));
    }
  }
  std::vector<std::uint32_t> singles;
  for (std::uint32_t single : kBoundarySingles) {
    singles.push_back(single);
    singles.push_back(single | 0x80000000u);
  }
  for (int draw = 0; draw < kRandomSingles; ++draw) {
    singles.push_back(static_cast<std::uint32_t>(source.random()));
  }
  for (const std::uint32_t single : singles) {
    ReferenceCase operands;
    operands.single = single;
    records.push_back(Recorded(operands));
  }
  return records;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FILE\n", argv[0]);
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << "# The x87's outcome of each operation under control word 0x1332, a fault where\n"
         "# the unmasked x87 would trap. Written by tests/tools/fpu_reference_generator.cpp;\n"
         "# regenerate on x86 with:\n"
         "#   cmake -S . -B build && cmake --build build --target fpu_reference_outcomes\n";
  for (const ReferenceRecord& record : Records()) out << FormatRecord(record) << '\n';
  return out ? 0 : 1;
}
