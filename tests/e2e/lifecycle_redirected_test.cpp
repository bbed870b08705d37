// The endings of the real program with standard input and output redirected: the
// exact bytes that reach the file, and exit code 0 at every end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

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
       "No space left on device"},
      {[] {
         int ends[2];
         if (pipe(ends) != 0) _exit(126);
         close(ends[0]);
         dup2(ends[1], STDOUT_FILENO);
       },
       "Broken pipe"},
      {[] { close(STDOUT_FILENO); }, "Bad file descriptor"},
      {limit_file_size, "File too large"},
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

}  // namespace
