// Start-up to the first prompt on a pseudo-terminal, with the question about the cursor
// shape and colour answered at once as xterm does, answered with the attributes only, not
// answered at all, and not asked (the Linux console's entry, and mlterm's, whose cursor is
// drawn whatever it answers): what the question costs.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>

#include "bench/support/input_pty.hpp"
#include "tests/support/shown_texts.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Reads what has come within a millisecond.
void ReadSome(BenchPty& run) {
  pollfd watched{run.master, POLLIN, 0};
  if (poll(&watched, 1, 1) <= 0) return;
  char buffer[4096];
  const ssize_t got = read(run.master, buffer, sizeof buffer);
  if (got > 0) run.output.append(buffer, static_cast<std::size_t>(got));
}

// answer: sent once the question has come; nullptr: nothing is sent.
void StartUp(benchmark::State& state, const char* term, const char* answer) {
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    BenchPty run = StartProgramOnPty(term);
    bool answered = answer == nullptr;
    const Clock::time_point give_up = start + std::chrono::seconds(5);
    while (run.output.find(Landmark(kDegreesPrompt)) == std::string::npos &&
           Clock::now() < give_up) {
      ReadSome(run);
      if (!answered && run.output.find("\x1b[c") != std::string::npos) {
        Send(run, answer);
        answered = true;
      }
    }
    const std::chrono::duration<double> taken = Clock::now() - start;
    kill(run.pid, SIGKILL);
    waitpid(run.pid, nullptr, 0);
    close(run.master);
    if (taken.count() >= 5) {
      state.SkipWithError("no prompt");
      return;
    }
    state.SetIterationTime(taken.count());
  }
}

BENCHMARK_CAPTURE(StartUp, answered, "xterm-256color",
                  "\x1bP1$r2 q\x1b\\\x1b]12;rgb:0000/0000/0000\x1b\\\x1b[?64;1c")
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartUp, attributes_only, "xterm-256color", "\x1b[?6c")
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartUp, no_answer, "xterm-256color", nullptr)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartUp, not_asked, "linux", nullptr)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartUp, not_asked_drawn_cursor, "mlterm", nullptr)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
