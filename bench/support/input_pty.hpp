// The program on a pseudo-terminal for the input benchmarks: start it, send keys one
// at a time, and count what it writes back to the terminal.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "bench/support/program_path.hpp"
#include "tests/support/shown_texts.hpp"

struct BenchPty {
  pid_t pid = -1;
  int master = -1;
  std::string output;
};

// term: the terminfo entry the program is told it runs on.
inline BenchPty StartProgramOnPty(const char* term = "xterm-256color") {
  BenchPty run;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  const std::string program = ProgramPath();
  run.pid = forkpty(&run.master, nullptr, nullptr, &size);
  if (run.pid == 0) {
    setenv("TERM", term, 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return run;
}

// Reads until nothing more comes for quiet_ms; the number of bytes read.
inline std::size_t ReadUntilQuiet(BenchPty& run, int quiet_ms) {
  std::size_t total = 0;
  char buffer[4096];
  for (;;) {
    pollfd watched{run.master, POLLIN, 0};
    if (poll(&watched, 1, quiet_ms) <= 0) return total;
    const ssize_t got = read(run.master, buffer, sizeof buffer);
    if (got <= 0) return total;
    run.output.append(buffer, static_cast<std::size_t>(got));
    total += static_cast<std::size_t>(got);
  }
}

inline void Send(BenchPty& run, const std::string& bytes) {
  if (write(run.master, bytes.data(), bytes.size()) < 0) return;
}

// Waits until the output shows text, up to about ten seconds.
inline bool WaitForText(BenchPty& run, const std::string& text) {
  for (int i = 0; i < 100 && run.output.find(text) == std::string::npos; ++i) {
    ReadUntilQuiet(run, 100);
  }
  return run.output.find(text) != std::string::npos;
}

// Ends the run with a break and the key of the return prompt; the child's usage.
inline rusage EndProgramOnPty(BenchPty& run) {
  Send(run, "\x03");
  WaitForText(run, kReturnPromptText);
  Send(run, "x");
  ReadUntilQuiet(run, 200);
  int status = 0;
  rusage usage{};
  for (int i = 0; i < 50; ++i) {
    if (wait4(run.pid, &status, WNOHANG, &usage) == run.pid) {
      close(run.master);
      return usage;
    }
    ReadUntilQuiet(run, 100);
  }
  kill(run.pid, SIGKILL);
  wait4(run.pid, &status, 0, &usage);
  close(run.master);
  return usage;
}
