// Bytes the program sends to the terminal while a line is edited, one key at a time
// (each key answered before the next is sent), through a pseudo-terminal, for a
// terminal with background colour erase and one without.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/both_terminals.hpp"
#include "bench/support/input_pty.hpp"
#include "tests/support/shown_texts.hpp"

namespace {

constexpr int kQuietMilliseconds = 60;

void RunKeys(benchmark::State& state, const char* term, const std::vector<std::string>& keys) {
  for (auto _ : state) {
    BenchPty run = StartProgramOnPty(term);
    if (!WaitForText(run, Landmark(kDegreesPrompt))) {
      state.SkipWithError("no prompt");
      return;
    }
    ReadUntilQuiet(run, 200);
    std::size_t bytes = 0;
    for (const std::string& key : keys) {
      Send(run, key);
      bytes += ReadUntilQuiet(run, kQuietMilliseconds);
    }
    EndProgramOnPty(run);
    state.counters["terminal_bytes"] = static_cast<double>(bytes);
    state.counters["bytes_per_key"] = static_cast<double>(bytes) / static_cast<double>(keys.size());
    state.counters["keys"] = static_cast<double>(keys.size());
  }
}

// 30 typed, Home, Ins and 5 inserted, End, 10 Backspaces.
void BM_EditScenario(benchmark::State& state, const char* term) {
  std::vector<std::string> keys;
  for (int i = 0; i < 30; ++i) keys.push_back(std::string(1, static_cast<char>('0' + i % 10)));
  keys.push_back("\x1b[H");
  keys.push_back("\x1b[2~");
  for (int i = 0; i < 5; ++i) keys.push_back("7");
  keys.push_back("\x1b[F");
  for (int i = 0; i < 10; ++i) keys.push_back("\x7f");
  RunKeys(state, term, keys);
}
BENCHMARK_ON_BOTH_TERMINALS(BM_EditScenario);

// 100 characters typed: the entry wraps onto the next row.
void BM_WrappingEntry(benchmark::State& state, const char* term) {
  std::vector<std::string> keys;
  for (int i = 0; i < 100; ++i) keys.push_back(std::string(1, static_cast<char>('0' + i % 10)));
  RunKeys(state, term, keys);
}
BENCHMARK_ON_BOTH_TERMINALS(BM_WrappingEntry);

}  // namespace

BENCHMARK_MAIN();
