// How fast the program takes redirected standard input: whole runs that read 10 MB of
// digits (one entry, every digit past its 255th a refused change), from a file, a pipe
// and a stream socket, with standard output to /dev/null. Goals: a file at 50 MB/s or
// more, a pipe and a socket at 3 MB/s or more.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "bench/support/program_path.hpp"

namespace {

constexpr std::size_t kInputSize = 10'000'000;

const std::string& Digits() {
  static const std::string digits(kInputSize, '7');
  return digits;
}

// Runs the program to its end with the descriptor as standard input; the benchmark's
// own descriptors close on exec, so that the pipe's end reaches the program.
bool RunOn(int input) {
  const std::string program = ProgramPath();
  const pid_t child = fork();
  if (child == 0) {
    const int null_output = open("/dev/null", O_WRONLY);
    dup2(input, STDIN_FILENO);
    dup2(null_output, STDOUT_FILENO);
    setenv("TERM", "dumb", 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_InputFromAFile(benchmark::State& state) {
  char path[] = "/tmp/zephorin_input_XXXXXX";
  const int file = mkostemp(path, O_CLOEXEC);
  if (file < 0 || write(file, Digits().data(), kInputSize) != static_cast<ssize_t>(kInputSize)) {
    state.SkipWithError("no input file");
    return;
  }
  for (auto _ : state) {
    lseek(file, 0, SEEK_SET);
    if (!RunOn(file)) state.SkipWithError("the run failed");
  }
  close(file);
  unlink(path);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kInputSize));
}

// The digits written into one end while the program reads the other.
void FeedThrough(benchmark::State& state, bool socket) {
  for (auto _ : state) {
    int ends[2];
    const int made =
        socket ? socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) : pipe2(ends, O_CLOEXEC);
    if (made != 0) {
      state.SkipWithError("no pipe or socket");
      return;
    }
    std::thread writer([&] {
      const std::string& digits = Digits();
      for (std::size_t at = 0; at < digits.size();) {
        const ssize_t written = write(ends[1], digits.data() + at, digits.size() - at);
        if (written <= 0) break;
        at += static_cast<std::size_t>(written);
      }
      close(ends[1]);
    });
    const bool ended = RunOn(ends[0]);
    close(ends[0]);
    writer.join();
    if (!ended) state.SkipWithError("the run failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kInputSize));
}

void BM_InputFromAPipe(benchmark::State& state) {
  FeedThrough(state, false);
}

void BM_InputFromASocket(benchmark::State& state) {
  FeedThrough(state, true);
}

BENCHMARK(BM_InputFromAFile)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InputFromAPipe)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InputFromASocket)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
