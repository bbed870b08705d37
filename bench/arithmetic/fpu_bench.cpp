// Time per extended operation in each arithmetic mode, on operands of the kind the
// conversion meets: widened entries and quotients with all 64 bits in use.
#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <random>

#include "arithmetic/fpu.hpp"
#include "bench/support/arithmetic_mode_argument.hpp"

namespace {

constexpr std::size_t kOperandCount = 1024;

struct BenchOperands {
  std::array<Extended, kOperandCount> a;
  std::array<Extended, kOperandCount> b;
  std::array<std::uint32_t, kOperandCount> singles;
};

// Nonzero values of both signs; half of them full-width quotients.
BenchOperands MakeOperands() {
  SelectArithmeticMode(ArithmeticMode::Software);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> entry(1.0f, 100000.0f);
  BenchOperands operands;
  const auto wide = [](float value) { return WidenSingle(std::bit_cast<std::uint32_t>(value)); };
  const Extended fifteen = wide(15);
  for (std::size_t i = 0; i < kOperandCount; ++i) {
    const float sign = (random() & 1) != 0 ? -1.0f : 1.0f;
    operands.singles[i] = std::bit_cast<std::uint32_t>(sign * entry(random));
    const Extended widened = WidenSingle(operands.singles[i]);
    operands.a[i] = i % 2 == 0 ? widened : Divide(widened, fifteen);
    operands.b[i] = Divide(wide(entry(random)), i % 3 == 0 ? fifteen : wide(3));
  }
  return operands;
}

const BenchOperands& Operands() {
  static const BenchOperands operands = MakeOperands();
  return operands;
}

// One operation per iteration on the next of the operands, in the mode argument 0 names.
template <typename Operate>
void Measure(benchmark::State& state, Operate operate) {
  // The operands are made in software mode, before the mode under measure is entered.
  const BenchOperands& operands = Operands();
  if (!EnterModeOfArgument(state)) return;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(operate(operands, i));
    i = (i + 1) % kOperandCount;
  }
  LeaveArithmeticEnvironment();
}

template <Extended (*Operation)(Extended, Extended)>
void BinaryOperation(benchmark::State& state) {
  Measure(state, [](const BenchOperands& operands, std::size_t i) {
    return Operation(operands.a[i], operands.b[i]);
  });
}

void BM_FloorToWhole(benchmark::State& state) {
  Measure(state,
          [](const BenchOperands& operands, std::size_t i) { return FloorToWhole(operands.a[i]); });
}

void BM_Compare(benchmark::State& state) {
  Measure(state, [](const BenchOperands& operands, std::size_t i) {
    return Compare(operands.a[i], operands.b[i]);
  });
}

void BM_WidenSingle(benchmark::State& state) {
  Measure(state, [](const BenchOperands& operands, std::size_t i) {
    return WidenSingle(operands.singles[i]);
  });
}

void BM_RoundToSingle(benchmark::State& state) {
  Measure(state, [](const BenchOperands& operands, std::size_t i) {
    return RoundToSingle(operands.a[i]);
  });
}

// Argument 0 runs the x87, 1 the integer arithmetic.
#define ZEPHORIN_BOTH_MODES ArgName("software")->DenseRange(0, 1)

BENCHMARK_TEMPLATE(BinaryOperation, Add)->Name("BM_Add")->ZEPHORIN_BOTH_MODES;
BENCHMARK_TEMPLATE(BinaryOperation, Subtract)->Name("BM_Subtract")->ZEPHORIN_BOTH_MODES;
BENCHMARK_TEMPLATE(BinaryOperation, Multiply)->Name("BM_Multiply")->ZEPHORIN_BOTH_MODES;
BENCHMARK_TEMPLATE(BinaryOperation, Divide)->Name("BM_Divide")->ZEPHORIN_BOTH_MODES;
BENCHMARK(BM_FloorToWhole)->ZEPHORIN_BOTH_MODES;
BENCHMARK(BM_Compare)->ZEPHORIN_BOTH_MODES;
BENCHMARK(BM_WidenSingle)->ZEPHORIN_BOTH_MODES;
BENCHMARK(BM_RoundToSingle)->ZEPHORIN_BOTH_MODES;

}  // namespace

BENCHMARK_MAIN();
