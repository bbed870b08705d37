// Redirected standard output goes out in blocks, yet a program at the other end of the
// pipes that answers each prompt only once it has seen it still drives a whole
// dialogue, and gets the bytes a run between files writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "program_runs.hpp"
#include "tests/support/shown_texts.hpp"

namespace {

using namespace std::chrono_literals;

struct PipedRun {
  pid_t pid = -1;
  int to_program = -1;
  int from_program = -1;
  std::string output;
};

// prepare gets the write end of the output pipe before the program starts.
PipedRun StartPiped(const char* no87, void (*prepare)(int output) = nullptr) {
  int input[2];
  int output[2];
  PipedRun run;
  if (pipe(input) != 0 || pipe(output) != 0) return run;
  if (prepare != nullptr) prepare(output[1]);
  run.pid = fork();
  if (run.pid == 0) {
    setsid();  // no terminal: both streams are the pipes
    dup2(input[0], STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    for (const int end : {input[0], input[1], output[0], output[1]}) close(end);
    if (no87 != nullptr) setenv("NO87", no87, 1);
    execl(ZEPHORIN_BINARY, ZEPHORIN_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  close(output[1]);
  run.to_program = input[1];
  run.from_program = output[0];
  return run;
}

// Reads until the output ends with text; false when it does not within the wait.
bool ReadUntilEnding(PipedRun& run, const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!run.output.ends_with(text)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{run.from_program, POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t got = read(run.from_program, buffer, sizeof buffer);
    if (got <= 0) return false;
    run.output.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

// Until the program closes its output, or the wait runs out.
void ReadToEnd(PipedRun& run) {
  ReadUntilEnding(run, std::string(1, '\0'));
}

int Finish(PipedRun& run) {
  close(run.to_program);
  ReadToEnd(run);
  close(run.from_program);
  int status = 0;
  waitpid(run.pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RedirectedOutput, AProgramThatAnswersEachPromptOnceSeenDrivesTheDialogue) {
  struct Step {
    CountedText prompt;
    const char* answer;
  };
  // A refused entry and its "Redo from start" wait too.
  const Step kSteps[] = {
      {kDegreesPrompt, "x\r"},    {kDegreesPrompt, "100\r"}, {kMinutesPrompt, "30\r"},
      {kSecondsPrompt, "15.5\r"}, {kClosingPrompt, "\r"},
  };
  std::string answers;
  for (const Step& step : kSteps) answers += step.answer;
  const std::string from_file = RunRedirected(answers).output;
  for (const char* no87 : {static_cast<const char*>(nullptr), "text"}) {
    SCOPED_TRACE(no87 != nullptr ? "NO87" : "plain");
    PipedRun run = StartPiped(no87);
    ASSERT_GT(run.pid, 0);
    for (const Step& step : kSteps) {
      const std::string prompt(step.prompt);
      ASSERT_TRUE(ReadUntilEnding(run, prompt)) << prompt << "\n" << run.output;
      ASSERT_EQ(write(run.to_program, step.answer, std::char_traits<char>::length(step.answer)),
                static_cast<ssize_t>(std::char_traits<char>::length(step.answer)));
    }
    EXPECT_EQ(Finish(run), 0);
    EXPECT_EQ(run.output, (no87 != nullptr ? "text\r\n" : "") + from_file);
  }
}

// A program whose output pipe is full waits with its first screen held. An ending
// signal then sends it as soon as the pipe is read again; a reader that never reads
// again does not keep the signal from ending the run.
TEST(RedirectedOutput, AnEndingSignalSendsWhatWasHeldWithoutWaitingForever) {
  for (const bool reader_reads : {true, false}) {
    SCOPED_TRACE(reader_reads ? "the pipe read" : "the pipe left full");
    PipedRun run = StartPiped(nullptr, [](int output) {
      const int capacity = fcntl(output, F_SETPIPE_SZ, 4096);
      const std::string filler(static_cast<std::size_t>(capacity), '#');
      fcntl(output, F_SETFL, O_NONBLOCK);
      if (write(output, filler.data(), filler.size()) != capacity) _exit(126);
      fcntl(output, F_SETFL, 0);
    });
    ASSERT_GT(run.pid, 0);
    std::this_thread::sleep_for(300ms);  // the program meets the full pipe
    kill(run.pid, SIGTERM);
    if (reader_reads) ReadToEnd(run);
    int status = 0;
    for (int tries = 0; tries < 100 && waitpid(run.pid, &status, WNOHANG) == 0; ++tries) {
      std::this_thread::sleep_for(50ms);
    }
    close(run.from_program);
    close(run.to_program);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    if (reader_reads) {
      EXPECT_TRUE(run.output.ends_with(kDegreesPrompt)) << run.output;
    }
  }
}

}  // namespace
