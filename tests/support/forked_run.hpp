// Runs an ending in a child process, as the endings leave the process: without a
// controlling terminal, standard input from /dev/null unless the body changes it,
// standard output collected through a pipe, the console status taken from these.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "console/screen_output.hpp"

struct ForkedRun {
  int status;
  std::string output;
  bool ExitedWithZero() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// A body that comes back is told apart by exit code 99.
inline ForkedRun RunForked(const std::function<void()>& body) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {-1, {}};
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    const rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    close(pipe_ends[0]);
    const int null_input = open("/dev/null", O_RDONLY);
    dup2(null_input, STDIN_FILENO);
    dup2(pipe_ends[1], STDOUT_FILENO);
    close(null_input);
    close(pipe_ends[1]);
    // The console status as start-up takes it, whatever the test program noted before.
    TakeNoteOfScreen();
    body();
    _exit(99);
  }
  close(pipe_ends[1]);
  ForkedRun run{-1, {}};
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
    if (got > 0) {
      run.output.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipe_ends[0]);
  waitpid(child, &run.status, 0);
  return run;
}
