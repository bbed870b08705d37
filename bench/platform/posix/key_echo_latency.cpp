// How soon a typed key shows on a pseudo-terminal: the median from writing a digit to
// reading its echo back, over 200 digits typed into one entry, for the program and, beside
// it, for readline (bash's read -e). Goal: the program no slower than readline.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/program_path.hpp"
#include "console/screen_texts.hpp"

namespace {

constexpr int kKeys = 200;

struct EchoPty {
  pid_t pid = -1;
  int master = -1;
  std::string output;
};

EchoPty Start(const std::vector<std::string>& command) {
  EchoPty run;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  run.pid = forkpty(&run.master, nullptr, nullptr, &size);
  if (run.pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    std::vector<char*> arguments;
    for (const std::string& argument : command)
      arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    execvp(arguments[0], arguments.data());
    _exit(127);
  }
  return run;
}

// Reads until the output satisfies done, within a few seconds each read.
bool ReadUntil(EchoPty& run, const std::function<bool(const std::string&)>& done) {
  char buffer[4096];
  while (!done(run.output)) {
    pollfd watched{run.master, POLLIN, 0};
    if (poll(&watched, 1, 5000) <= 0) return false;
    const ssize_t got = read(run.master, buffer, sizeof buffer);
    if (got <= 0) return false;
    run.output.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

std::size_t Sevens(const std::string& output) {
  return static_cast<std::size_t>(std::count(output.begin(), output.end(), '7'));
}

// What the start may still send (the program's question about the cursor shape).
void Drain(EchoPty& run) {
  char buffer[4096];
  pollfd watched{run.master, POLLIN, 0};
  while (poll(&watched, 1, 200) > 0) {
    const ssize_t got = read(run.master, buffer, sizeof buffer);
    if (got <= 0) return;
    run.output.append(buffer, static_cast<std::size_t>(got));
  }
}

void Stop(EchoPty& run) {
  kill(run.pid, SIGKILL);
  waitpid(run.pid, nullptr, 0);
  close(run.master);
}

void MeasureEcho(benchmark::State& state, const std::vector<std::string>& command,
                 const std::string& ready) {
  std::vector<double> microseconds;
  for (auto _ : state) {
    EchoPty run = Start(command);
    if (!ReadUntil(run, [&](const std::string& output) {
          return output.find(ready) != std::string::npos;
        })) {
      state.SkipWithError("no prompt");
      Stop(run);
      return;
    }
    Drain(run);
    const std::size_t sevens = Sevens(run.output);
    for (int key = 1; key <= kKeys; ++key) {
      const auto sent = std::chrono::steady_clock::now();
      if (write(run.master, "7", 1) != 1 || !ReadUntil(run, [&](const std::string& output) {
            return Sevens(output) >= sevens + static_cast<std::size_t>(key);
          })) {
        state.SkipWithError("no echo");
        break;
      }
      microseconds.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - sent)
              .count());
    }
    Stop(run);
  }
  if (microseconds.empty()) return;
  std::nth_element(microseconds.begin(),
                   microseconds.begin() + static_cast<std::ptrdiff_t>(microseconds.size() / 2),
                   microseconds.end());
  state.counters["median_echo_us"] = microseconds[microseconds.size() / 2];
}

void BM_ProgramEcho(benchmark::State& state) {
  // The prompt from its first letter: the blanks before it reach the terminal as a move.
  const CountedText prompt = kDegreesPrompt.substr(kDegreesPrompt.find_first_not_of(' '));
  MeasureEcho(state, {ProgramPath()}, std::string(prompt));
}

void BM_ReadlineEcho(benchmark::State& state) {
  MeasureEcho(state, {"bash", "--norc", "--noprofile", "-c", "read -e -p 'ready> ' line"},
              "ready> ");
}

BENCHMARK(BM_ProgramEcho)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadlineEcho)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
