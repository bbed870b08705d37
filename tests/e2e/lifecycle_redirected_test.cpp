// The endings of the real program with standard input and output redirected: the
// exact bytes that reach the file, and exit code 0 at every end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/standard_streams.hpp"
#include "platform/streams.hpp"
#include "program_runs.hpp"
#include "tests/support/shown_texts.hpp"

namespace {

struct ProgramRun {
  int status;
  std::string output;
  std::string errors;
  bool ExitedWithZero() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

std::string TemporaryPath(const char* name) {
  return testing::TempDir() + "lifecycle_" + std::to_string(getpid()) + "_" + name;
}

// Input bytes and environment entries as given; `streams` may replace the standard
// streams in the child before the program starts (it runs without a terminal).
ProgramRun RunProgram(const std::string& input, std::vector<std::string> environment = {},
                      const std::function<void()>& streams = {}) {
  const std::string input_path = TemporaryPath("input");
  const std::string output_path = TemporaryPath("output");
  const std::string errors_path = TemporaryPath("errors");
  std::ofstream(input_path, std::ios::binary) << input;
  environment.push_back("TERM=dumb");
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    setsid();
    const int in = open(input_path.c_str(), O_RDONLY);
    const int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    close(in);
    close(out);
    close(err);
    if (streams) streams();
    char program[] = ZEPHORIN_BINARY;
    char* argv[] = {program, nullptr};
    execve(program, argv, envp.data());
    _exit(127);
  }
  ProgramRun run{-1, {}, {}};
  waitpid(child, &run.status, 0);
  run.output = ReadFile(output_path);
  run.errors = ReadFile(errors_path);
  unlink(input_path.c_str());
  unlink(output_path.c_str());
  unlink(errors_path.c_str());
  return run;
}

constexpr char kFullInput[] = "10\r20\r30\r\r";

struct Entry {
  const char* name;
  CountedText prompt;
  const char* input_before;  // what answers the entries before it
  const char* position;
};
constexpr Entry kEntries[] = {
    {"degrees", kDegreesPrompt, "", "0058"},
    {"minutes", kMinutesPrompt, "10\r", "005D"},
    {"seconds", kSecondsPrompt, "10\r20\r", "0062"},
    {"closing", kClosingPrompt, "10\r20\r30\r", "00C6"},
};

// What a whole run writes up to and including the prompt of the entry.
std::string OutputThroughPrompt(const std::string& whole_run, const Entry& entry) {
  const std::size_t at = whole_run.find(entry.prompt);
  if (at == std::string::npos) return "(prompt not found)";
  return whole_run.substr(0, at + entry.prompt.size());
}

TEST(RedirectedEndings, TheNormalEndWritesNothingAfterTheClosingEntry) {
  const ProgramRun run = RunProgram(kFullInput);
  EXPECT_TRUE(run.ExitedWithZero()) << run.status;
  EXPECT_TRUE(run.output.ends_with("\r\n" + std::string(kClosingPrompt) + "\r\n")) << run.output;
  EXPECT_EQ(run.errors, "");
}

TEST(RedirectedEndings, EndOfInputAtEachEntryReportsErrorSixtyTwoThere) {
  const ProgramRun whole = RunProgram(kFullInput);
  for (const Entry& entry : kEntries) {
    const ProgramRun run = RunProgram(entry.input_before);
    EXPECT_TRUE(run.ExitedWithZero()) << entry.name << " status " << run.status;
    EXPECT_EQ(run.output, OutputThroughPrompt(whole.output, entry) + "\r\n" + ReportLead(62) +
                              "0000:" + entry.position + "\r\n")
        << entry.name;
    EXPECT_EQ(run.errors, "") << entry.name;
  }
}

// Byte 3 is the break key; the entry's own text goes to the file only with Enter.
TEST(RedirectedEndings, ByteThreeAtEachEntryEndsWithBreakAndNothingAfter) {
  const ProgramRun whole = RunProgram(kFullInput);
  for (const Entry& entry : kEntries) {
    for (const std::string typed : {"", "12"}) {
      const ProgramRun run = RunProgram(std::string(entry.input_before) + typed + "\x03" + "99\r");
      EXPECT_TRUE(run.ExitedWithZero()) << entry.name << " status " << run.status;
      EXPECT_EQ(run.output, OutputThroughPrompt(whole.output, entry) + kBreakText)
          << entry.name << " after '" << typed << "'";
    }
  }
}

TEST(RedirectedEndings, No87TextIsTheVeryFirstOutputAndChangesNothingElse) {
  const ProgramRun plain = RunProgram(kFullInput);
  struct Case {
    std::vector<std::string> environment;
    std::string first;
  };
  const Case kCases[] = {
      {{"NO87=Sin coprocesador"}, "Sin coprocesador\r\n"},
      {{"NO87=   leading skipped, trailing kept  "}, "leading skipped, trailing kept  \r\n"},
      {{"NO87=\t tab"}, "\t tab\r\n"},
      {{"NO87=    "}, ""},
      {{"NO87="}, ""},
      {{"no87=lower case"}, ""},
      {{"XNO87=not at the start"}, ""},
      {{" NO87=not at the start"}, ""},
      {{"HOME=/", "NO87=second entry"}, "second entry\r\n"},
  };
  for (const Case& c : kCases) {
    const ProgramRun run = RunProgram(kFullInput, c.environment);
    EXPECT_TRUE(run.ExitedWithZero()) << c.environment.back();
    EXPECT_EQ(run.output, c.first + plain.output) << c.environment.back();
  }
}

// The report goes where the failing stream would not: input errors are reported in
// the file; an output that fails takes its report with it, and the end is still 0.
TEST(RedirectedEndings, DeviceErrorsOfTheStandardStreams) {
  const ProgramRun whole = RunProgram(kFullInput);
  const std::string degrees = OutputThroughPrompt(whole.output, kEntries[0]);

  const ProgramRun directory = RunProgram("", {}, [] {
    const int root = open("/", O_RDONLY | O_DIRECTORY);
    dup2(root, STDIN_FILENO);
  });
  EXPECT_TRUE(directory.ExitedWithZero()) << directory.status;
  EXPECT_EQ(directory.output, degrees + "\r\n" + ReportLead(57) + "0000:0058\r\n");

  const ProgramRun closed_input = RunProgram("", {}, [] { close(STDIN_FILENO); });
  EXPECT_TRUE(closed_input.ExitedWithZero()) << closed_input.status;
  EXPECT_EQ(closed_input.output, degrees + "\r\n" + ReportLead(68) + "0000:0058\r\n");

  const std::function<void()> limit_file_size = [] {
    const rlimit size = {100, 100};
    setrlimit(RLIMIT_FSIZE, &size);
  };
  // Each failing output is told once on standard error, with the system's reason.
  const std::pair<std::function<void()>, std::string> failing_outputs[] = {
      {[] {
         const int full = open("/dev/full", O_WRONLY);
         dup2(full, STDOUT_FILENO);
       },
       kDiskFullReason},
      {[] {
         int ends[2];
         if (pipe(ends) != 0) _exit(126);
         close(ends[0]);
         dup2(ends[1], STDOUT_FILENO);
       },
       kReaderClosedReason},
      {[] { close(STDOUT_FILENO); }, kStreamClosedReason},
      {limit_file_size, kSizeLimitReason},
  };
  for (const auto& [failing, reason] : failing_outputs) {
    const ProgramRun run = RunProgram(kFullInput, {}, failing);
    EXPECT_TRUE(run.ExitedWithZero()) << "status " << run.status;
    EXPECT_EQ(run.errors, kOutputLostLead + reason + kOutputLostTail + "\n");
  }
  // The file at its size limit holds what was written up to it.
  const ProgramRun limited = RunProgram(kFullInput, {}, limit_file_size);
  EXPECT_EQ(limited.output, whole.output.substr(0, 100));
}

// The reader of standard output has stopped reading, and standard error is the same full
// pipe, or another one: every ending signal still ends the run, by that signal, rather
// than leave it blocked for good in a write of its own at the end.
TEST(RedirectedEndings, AnEndingSignalEndsTheRunWhateverPipeIsFull) {
  std::string typed;
  for (int i = 0; i < 3000; ++i) typed += "abc\r";
  for (const bool shared : {true, false}) {
    for (const int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
      int input[2];
      int output[2];
      int errors[2];
      ASSERT_EQ(pipe(input), 0);
      ASSERT_EQ(pipe(output), 0);
      ASSERT_EQ(pipe(errors), 0);
      if (!shared) {
        // Standard error full already, by another writer that its reader left too.
        fcntl(errors[1], F_SETFL, O_NONBLOCK);
        const std::string filler(4096, 'e');
        while (write(errors[1], filler.data(), filler.size()) > 0) {
        }
        fcntl(errors[1], F_SETFL, 0);
      }
      const pid_t child = fork();
      if (child == 0) {
        setsid();
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        dup2(shared ? output[1] : errors[1], STDERR_FILENO);
        for (const int end : {input[0], input[1], output[0], output[1], errors[0], errors[1]}) {
          close(end);
        }
        ExecProgramWithDumbTerminal();
      }
      close(input[0]);
      close(output[1]);
      close(errors[1]);
      // The input stays open, as a writer that still has more to say; the program's
      // output fills its pipe long before the input is used.
      ASSERT_EQ(write(input[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      kill(child, signal_number);
      int status = 0;
      pid_t ended = 0;
      for (int waits = 0; waits < 300 && ended == 0; ++waits) {
        ended = waitpid(child, &status, WNOHANG);
        if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
      }
      const std::string name =
          std::string(strsignal(signal_number)) + (shared ? ", shared pipe" : ", own pipes");
      EXPECT_NE(ended, 0) << name << ": still blocked after 30 s";
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << name;
      for (const int end : {input[1], output[0], errors[0]}) close(end);
    }
  }
}

#if defined(ZEPHORIN_OUTPUT_ERROR_ONCE)

// Standard input a pipe fed one line at a time, each after a pause, so that the program
// waits for every line and sends what it holds before each wait.
void InputFromASlowPipe() {
  int ends[2];
  if (pipe(ends) != 0) _exit(126);
  if (fork() == 0) {
    close(ends[0]);
    for (const char* line : {"10\r", "20\r", "30\r", "\r"}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (write(ends[1], line, std::strlen(line)) < 0) _exit(0);
    }
    _exit(0);
  }
  close(ends[1]);
  dup2(ends[0], STDIN_FILENO);
  close(ends[0]);
}

// The device error at each byte of the whole dialogue: the bytes before it are out, the
// report names the call that wrote the failing byte, and nothing is said on standard
// error, as the report tells it. The call is the same whether the dialogue was typed
// ahead whole (a file, sent in one block at the end) or comes line by line (each
// prompt sent before its wait); a failure in a prompt names that prompt's entry.
TEST(RedirectedEndings, ADeviceErrorAtEachByteOfOutputIsReportedForTheCallThatWroteIt) {
  const std::string whole = RunProgram(kFullInput).output;
  std::vector<std::string> prompt_positions(whole.size());
  for (const Entry& entry : kEntries) {
    prompt_positions[OutputThroughPrompt(whole, entry).size() - 1] = entry.position;
  }
  const std::string report_lead = "\r\n" + ReportLead(57) + "0000:";
  for (std::size_t at = 0; at < whole.size(); ++at) {
    const std::vector<std::string> environment = {"LD_PRELOAD=" ZEPHORIN_OUTPUT_ERROR_ONCE,
                                                  "ZEPHORIN_OUTPUT_ERROR_AT=" + std::to_string(at),
                                                  "ASAN_OPTIONS=verify_asan_link_order=0"};
    std::string positions[2];
    int index = 0;
    for (const std::function<void()>& input :
         {std::function<void()>{}, std::function<void()>{InputFromASlowPipe}}) {
      const ProgramRun run = RunProgram(kFullInput, environment, input);
      const char* how = index == 0 ? "typed ahead" : "line by line";
      EXPECT_TRUE(run.ExitedWithZero()) << how << " at " << at;
      EXPECT_EQ(run.errors, "") << how << " at " << at;
      const std::string expected_start = whole.substr(0, at) + report_lead;
      ASSERT_TRUE(run.output.starts_with(expected_start))
          << how << " at " << at << ": " << run.output;
      positions[index] = run.output.substr(expected_start.size());
      ++index;
    }
    EXPECT_EQ(positions[0], positions[1]) << "at " << at;
    if (!prompt_positions[at].empty()) {
      EXPECT_EQ(positions[0], prompt_positions[at] + "\r\n") << "at " << at;
    }
  }
}

#endif

}  // namespace
