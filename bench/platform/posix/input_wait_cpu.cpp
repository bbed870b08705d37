// CPU time the program spends while it waits five seconds for a key at its first
// prompt, from the child's resource usage.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "bench/support/input_pty.hpp"
#include "tests/support/shown_texts.hpp"

namespace {

double Milliseconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) * 1000.0 + static_cast<double>(time.tv_usec) / 1000.0;
}

void BM_WaitForAKey(benchmark::State& state) {
  for (auto _ : state) {
    BenchPty run = StartProgramOnPty();
    if (!WaitForText(run, Landmark(kDegreesPrompt))) {
      state.SkipWithError("no prompt");
      return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const rusage usage = EndProgramOnPty(run);
    state.counters["cpu_ms"] = Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime);
    state.counters["user_ms"] = Milliseconds(usage.ru_utime);
    state.counters["system_ms"] = Milliseconds(usage.ru_stime);
  }
}
BENCHMARK(BM_WaitForAKey)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
