// The byte counts are taken on two terminal entries: one with background colour erase
// and one without, where black blanks must be written.
#pragma once

#include <benchmark/benchmark.h>

#define BENCHMARK_ON_BOTH_TERMINALS(scenario)                   \
  BENCHMARK_CAPTURE(scenario, xterm_256color, "xterm-256color") \
      ->Iterations(1)                                           \
      ->Unit(benchmark::kMillisecond);                          \
  BENCHMARK_CAPTURE(scenario, tmux_256color, "tmux-256color")   \
      ->Iterations(1)                                           \
      ->Unit(benchmark::kMillisecond)
