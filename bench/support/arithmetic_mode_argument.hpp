// The arithmetic benchmarks' argument 0: 0 runs the x87, 1 the integer arithmetic.
// Each benchmark enters the mode its argument names before it measures.
#pragma once

#include <benchmark/benchmark.h>

#include "arithmetic/fpu.hpp"

// False, with the run skipped, where this build has no x87 to run.
inline bool EnterModeOfArgument(benchmark::State& state) {
  const ArithmeticMode mode =
      state.range(0) == 0 ? ArithmeticMode::Hardware : ArithmeticMode::Software;
  if (mode == ArithmeticMode::Hardware && !HardwareArithmeticPresent()) {
    state.SkipWithError("no hardware arithmetic in this build");
    return false;
  }
  SelectArithmeticMode(mode);
  EnterArithmeticEnvironment();
  return true;
}
