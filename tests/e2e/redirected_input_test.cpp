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
#include <vector>

#include "program_runs.hpp"
#include "tests/support/shown_texts.hpp"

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
    ExecProgramWithDumbTerminal();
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

// A socket of messages, as a service manager may hand it over: each message is read
// whole, the run's output is that of the same bytes from a file, and the messages the
// run did not use wait for the next reader whole and in order. A message that the run
// used only in part is left whole, since it cannot be cut.
TEST(RedirectedInput, AMessageSocketIsReadMessageByMessage) {
  const std::string expected_output = RunRedirected("10\r20\r30\r\r").output;
  const std::vector<std::string> kRestMessages = {"the rest", "for the next reader"};
  struct Case {
    const char* name;
    std::vector<std::string> used;
    std::vector<std::string> left;  // of the used messages, those left for the next reader
  };
  const Case kCases[] = {
      {"a line a message", {"10\r", "20\r", "30\r", "\r"}, {}},
      {"the dialogue in one message", {"10\r20\r30\r\r"}, {}},
      {"an empty message between", {"10\r", "", "20\r30\r\r"}, {}},
      {"a message used in part", {"10\r20\r", "30\r\rmore"}, {"30\r\rmore"}},
  };
  for (const int type : {SOCK_SEQPACKET, SOCK_DGRAM}) {
    const char* type_name = type == SOCK_SEQPACKET ? "sequenced" : "datagrams";
    for (const Case& c : kCases) {
      // An empty sequenced message reads as its end, as the system has it.
      if (type == SOCK_SEQPACKET && c.name == std::string("an empty message between")) continue;
      int ends[2];
      ASSERT_EQ(socketpair(AF_UNIX, type, 0, ends), 0);
      for (const std::vector<std::string>* messages : {&c.used, &kRestMessages}) {
        for (const std::string& message : *messages) {
          ASSERT_EQ(send(ends[1], message.data(), message.size(), 0),
                    static_cast<ssize_t>(message.size()));
        }
      }
      const std::string output_path = TemporaryPath("output");
      const pid_t child = StartProgram(ends[0], output_path);
      int status = -1;
      waitpid(child, &status, 0);
      std::vector<std::string> rest;
      char buffer[4096];
      for (ssize_t got; (got = recv(ends[0], buffer, sizeof buffer, MSG_DONTWAIT)) >= 0;) {
        rest.emplace_back(buffer, static_cast<std::size_t>(got));
      }
      std::vector<std::string> expected_rest = c.left;
      expected_rest.insert(expected_rest.end(), kRestMessages.begin(), kRestMessages.end());
      EXPECT_TRUE(ExitedWithZero(status)) << type_name << ", " << c.name;
      EXPECT_EQ(ReadFile(output_path), expected_output) << type_name << ", " << c.name;
      EXPECT_EQ(rest, expected_rest) << type_name << ", " << c.name;
      unlink(output_path.c_str());
      close(ends[0]);
      close(ends[1]);
    }
  }
  // A message longer than the program's block is refused, not cut: the device-error
  // report at the first entry, and the message left whole.
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
  const std::string long_message(70'000, '7');
  ASSERT_EQ(send(ends[1], long_message.data(), long_message.size(), 0),
            static_cast<ssize_t>(long_message.size()));
  const std::string output_path = TemporaryPath("output");
  int status = -1;
  waitpid(StartProgram(ends[0], output_path), &status, 0);
  EXPECT_TRUE(ExitedWithZero(status));
  EXPECT_TRUE(ReadFile(output_path).ends_with("\r\n" + ReportLead(57) + "0000:0058\r\n"))
      << ReadFile(output_path);
  std::string left(80'000, '\0');
  EXPECT_EQ(recv(ends[0], left.data(), left.size(), MSG_DONTWAIT),
            static_cast<ssize_t>(long_message.size()));
  unlink(output_path.c_str());
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
