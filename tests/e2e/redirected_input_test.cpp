// Redirected standard input shared with whoever reads it next, as in
// `{ zephorin; cat; } < file`: the program reads ahead in blocks, yet the next reader
// starts just after the last byte the run used, from a file, a pipe and a socket, whole
// blocks and more, at every kind of end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>

#include "program_runs.hpp"

namespace {

enum class Input { File, Pipe, Socket };

struct SharedRun {
  int status = -1;
  std::string rest;  // what the next reader finds after the program
};

std::string TemporaryPath(const char* name) {
  return testing::TempDir() + "redirected_input_" + std::to_string(getpid()) + "_" + name;
}

pid_t StartProgram(int input, const std::string& output_path) {
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    const int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(input, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    close(out);
    char program[] = ZEPHORIN_BINARY;
    char term[] = "TERM=dumb";
    char* argv[] = {program, nullptr};
    char* envp[] = {term, nullptr};
    execve(program, argv, envp);
    _exit(127);
  }
  return child;
}

std::string ReadAll(int descriptor) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; (got = read(descriptor, buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

// The program reads the input, through one open file or a pipe that the test shares
// with it; the test then reads what is left, as the next command would.
SharedRun RunSharing(Input kind, const std::string& input) {
  const std::string output_path = TemporaryPath("output");
  SharedRun run;
  if (kind == Input::File) {
    const std::string input_path = TemporaryPath("input");
    std::ofstream(input_path, std::ios::binary) << input;
    const int file = open(input_path.c_str(), O_RDONLY);
    const pid_t child = StartProgram(file, output_path);
    waitpid(child, &run.status, 0);
    run.rest = ReadAll(file);
    close(file);
    unlink(input_path.c_str());
  } else {
    // A socket as a service manager hands it over: the program's end is the test's too.
    int ends[2];
    const int made = kind == Input::Pipe ? pipe(ends) : socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
    if (made != 0) return run;
    const pid_t child = StartProgram(ends[0], output_path);
    // Small writes, so that the program meets the pipe's bytes in many pieces.
    std::thread writer([&] {
      for (std::size_t at = 0; at < input.size(); at += 4096) {
        const std::size_t size = std::min<std::size_t>(4096, input.size() - at);
        if (write(ends[1], input.data() + at, size) != static_cast<ssize_t>(size)) return;
      }
    });
    writer.join();
    if (kind == Input::Pipe) {
      close(ends[1]);
    } else {
      shutdown(ends[1], SHUT_WR);
    }
    waitpid(child, &run.status, 0);
    run.rest = ReadAll(ends[0]);
    close(ends[0]);
    if (kind == Input::Socket) close(ends[1]);
  }
  unlink(output_path.c_str());
  return run;
}

bool ExitedWithZero(int status) {
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

constexpr char kRest[] = "the rest\nfor the next reader\n";

TEST(RedirectedInput, TheNextReaderStartsJustAfterTheLastByteUsed) {
  // An entry of 300,000 digits spans blocks: refused as too large, then asked again.
  const std::string long_entry = std::string(300'000, '7') + "\r";
  struct Case {
    const char* name;
    std::string used;
  };
  const Case kCases[] = {
      {"the normal end", "10\r20\r30\r\r"},
      {"a long entry and the normal end", long_entry + "10\r20\r30\r\r"},
      {"the break", "10\r\x03"},
  };
  for (const Input kind : {Input::File, Input::Pipe, Input::Socket}) {
    const char* input_name = kind == Input::File ? "file" : kind == Input::Pipe ? "pipe" : "socket";
    for (const Case& c : kCases) {
      const SharedRun run = RunSharing(kind, c.used + kRest);
      EXPECT_TRUE(ExitedWithZero(run.status)) << input_name << ", " << c.name;
      EXPECT_EQ(run.rest, kRest) << input_name << ", " << c.name;
    }
  }
}

}  // namespace
