// Time per call of entry parsing and of the display form, over entries and values of
// the kind the conversion dialogue reads and prints.
#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

#include "console/number_format.hpp"
#include "console/number_parse.hpp"

namespace {

constexpr std::array<std::string_view, 16> kEntries = {
    "15",   " 59.999 ", "-7.5",   "0.1",          "22.345", "1e3",  "",       "123456.7",
    "&H1F", "45 30",    "-0.001", "3.4028235E38", "1E-45",  "360%", "2.5E-7", "1E39",
};

constexpr std::array<float, 16> kValues = {
    0.0f,        15.0f,      -7.5f,   0.1f,          59.999f,  22.345f, 1.0f / 3,    123456.7f,
    12345665.0f, 0.0123456f, 1.5E-7f, 3.4028235E38f, 1.4E-45f, 4.0f,    -0.2666667f, 1234566.5f,
};

void BM_ParseNumberList(benchmark::State& state) {
  std::size_t next = 0;
  float value = 0;
  for (auto _ : state) {
    // Not const: a const value would take the read-only overload that Benchmark 1.8 and
    // later deprecate, and one the compiler may see through.
    ParseStatus status = ParseNumberList(kEntries[next], std::span<float>(&value, 1));
    benchmark::DoNotOptimize(status);
    benchmark::DoNotOptimize(value);
    next = (next + 1) % kEntries.size();
  }
}
BENCHMARK(BM_ParseNumberList);

void BM_FormatNumber(benchmark::State& state) {
  std::size_t next = 0;
  for (auto _ : state) {
    std::string text = FormatNumber(kValues[next]);
    benchmark::DoNotOptimize(text);
    next = (next + 1) % kValues.size();
  }
}
BENCHMARK(BM_FormatNumber);

}  // namespace

BENCHMARK_MAIN();
