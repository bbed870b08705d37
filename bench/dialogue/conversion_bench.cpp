// Time per whole arc-to-time conversion in each arithmetic mode.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <random>

#include "arithmetic/fpu.hpp"
#include "bench/support/arithmetic_mode_argument.hpp"
#include "dialogue/conversion.hpp"

namespace {

// Times ConvertArcToTime on a table of 1024 random angles, one per iteration, starting over at the
// end. The table comes from a fixed seed, so both modes are timed on the same angles. Each run
// enters the mode its argument names and leaves the arithmetic environment after the loop.
struct ArcEntry {
  float degrees;
  float minutes;
  float seconds;
};

constexpr std::size_t kEntryCount = 1024;

std::array<ArcEntry, kEntryCount> MakeEntries() {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> degrees(-180, 359);
  std::uniform_int_distribution<int> minutes(0, 59);
  std::uniform_int_distribution<int> hundredths(0, 5999);
  std::array<ArcEntry, kEntryCount> entries;
  for (ArcEntry& entry : entries) {
    // Seconds are drawn as whole hundredths: 5999 becomes 59.99, so 60 is never reached.
    entry = {static_cast<float>(degrees(random)), static_cast<float>(minutes(random)),
             static_cast<float>(hundredths(random)) / 100};
  }
  return entries;
}

void BM_ConvertArcToTime(benchmark::State& state) {
  // Made once, on the first call and before the mode is entered, which keeps this work out of the
  // timed loop.
  static const std::array<ArcEntry, kEntryCount> entries = MakeEntries();
  if (!EnterModeOfArgument(state)) return;
  std::size_t i = 0;
  for (auto _ : state) {
    const ArcEntry& entry = entries[i];
    benchmark::DoNotOptimize(ConvertArcToTime(entry.degrees, entry.minutes, entry.seconds));
    i = (i + 1) % kEntryCount;
  }
  LeaveArithmeticEnvironment();
}

// Argument 0 runs the x87, 1 the integer arithmetic.
BENCHMARK(BM_ConvertArcToTime)->ArgName("software")->DenseRange(0, 1);

}  // namespace

BENCHMARK_MAIN();
