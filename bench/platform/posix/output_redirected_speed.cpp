// How the program writes redirected standard output: a run of 500,000 refused entries
// (1 MB in, 22 MB out) to a file, beside cat copying the same 22 MB in the same run,
// and the write calls of a small run (its counter "writes"). Goals: 20 MB/s or more,
// and a handful of writes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/support/program_path.hpp"

namespace {

struct Files {
  std::string input;
  std::string output;
};

Files TemporaryFiles(const std::string& name, const std::string& input) {
  const std::string base = "/tmp/zephorin_output_bench_" + std::to_string(getpid()) + "_" + name;
  Files files{base + "_in", base + "_out"};
  std::ofstream(files.input, std::ios::binary) << input;
  return files;
}

// Runs the command with the files as its standard streams; the write calls it made,
// or -1 when it did not end with 0.
long RunBetween(const char* command, const Files& files) {
  const pid_t child = fork();
  if (child == 0) {
    const int in = open(files.input.c_str(), O_RDONLY);
    const int out = open(files.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    setenv("TERM", "dumb", 1);
    execlp(command, command, static_cast<char*>(nullptr));
    _exit(127);
  }
  // Read before the child is reaped, while its counts are still there.
  siginfo_t ended = {};
  waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT);
  std::ifstream counts("/proc/" + std::to_string(child) + "/io");
  std::string name;
  long value = 0;
  long writes = -1;
  while (counts >> name >> value) {
    if (name == "syscw:") writes = value;
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? writes : -1;
}

std::string Refusals() {
  std::string input;
  for (int i = 0; i < 500'000; ++i) input += "x\r";
  return input + "1\r2\r3\r\r";
}

std::size_t FileSize(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  return static_cast<std::size_t>(file.tellg());
}

void BM_RefusalsToAFile(benchmark::State& state) {
  const Files files = TemporaryFiles("refusals", Refusals());
  const std::string program = ProgramPath();
  std::size_t bytes = 0;
  for (auto _ : state) {
    if (RunBetween(program.c_str(), files) < 0) state.SkipWithError("the run failed");
    bytes += FileSize(files.output);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  unlink(files.input.c_str());
  unlink(files.output.c_str());
}

// The same output, as cat copies it from one file to another.
void BM_CatOfTheSameOutput(benchmark::State& state) {
  const Files made = TemporaryFiles("made", Refusals());
  if (RunBetween(ProgramPath().c_str(), made) < 0) {
    state.SkipWithError("the run failed");
    return;
  }
  std::stringstream output;
  output << std::ifstream(made.output, std::ios::binary).rdbuf();
  const Files files = TemporaryFiles("cat", output.str());
  for (auto _ : state) {
    if (RunBetween("cat", files) < 0) state.SkipWithError("cat failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * output.str().size()));
  for (const Files& each : {made, files}) {
    unlink(each.input.c_str());
    unlink(each.output.c_str());
  }
}

void BM_SmallRunWrites(benchmark::State& state) {
  const Files files = TemporaryFiles("small", "123\r45\r6.7\r\r");
  const std::string program = ProgramPath();
  long writes = 0;
  for (auto _ : state) writes = RunBetween(program.c_str(), files);
  if (writes < 0) state.SkipWithError("the run failed");
  state.counters["writes"] = static_cast<double>(writes);
  unlink(files.input.c_str());
  unlink(files.output.c_str());
}

BENCHMARK(BM_RefusalsToAFile)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatOfTheSameOutput)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallRunWrites)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
