// The code location of a report names the call of the dialogue that failed: output to
// a file fails at a chosen byte, and the report is let through afterwards.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "console/run_endings.hpp"
#include "dialogue/conversion_dialogue.hpp"
#include "lifecycle/error_report.hpp"
#include "platform/streams.hpp"
#include "tests/support/forked_run.hpp"
#include "tests/support/shown_texts.hpp"

namespace {

constexpr char kAnswers[] = "10\r20\r30\r\r";
const std::string kReport = "\r\n" + ReportLead(25) + "0000:";

std::string TemporaryPath(const std::string& name) {
  return testing::TempDir() + "call_sites_" + std::to_string(getpid()) + "_" + name;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The limit is the fault: lifted again once it has struck, so the report can follow.
[[noreturn]] void ReportAfterLiftingTheLimit(int number) {
  const rlimit none = {RLIM_INFINITY, RLIM_INFINITY};
  setrlimit(RLIMIT_FSIZE, &none);
  RaiseRunTimeError(number);
}

// The dialogue's output to a file that takes only its first size bytes.
std::string OutputFailingAt(rlim_t size) {
  const std::string input = TemporaryPath("input");
  const std::string output = TemporaryPath("output");
  std::ofstream(input, std::ios::binary) << kAnswers;
  RunForked([&] {
    const int in = open(input.c_str(), O_RDONLY);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    const rlimit limit = {size, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
    PrepareStandardStreams();
    InstallRunEndings();
    SetDeviceErrorHandler(ReportAfterLiftingTheLimit);
    TakeNoteOfScreen();
    RunConversionDialogue();
    FlushStandardOutput();  // as the end of the program does
  });
  const std::string written = ReadFile(output);
  unlink(input.c_str());
  unlink(output.c_str());
  return written;
}

// The position that the report of a fault at the byte names; -1 without a report.
int PositionOfFaultAt(std::size_t byte) {
  const std::string output = OutputFailingAt(byte);
  const std::size_t at = output.find(kReport);
  if (at != byte) return -1;
  return static_cast<int>(std::stoul(output.substr(at + kReport.size(), 4), nullptr, 16));
}

TEST(DialogueCallSites, EachCallReportsItsOwnPositionInDialogueOrder) {
  const std::string whole = OutputFailingAt(RLIM_INFINITY);
  ASSERT_EQ(whole.find(kReport), std::string::npos);
  // A fault at any byte names a call no earlier than a fault at a byte before it.
  int previous = 0;
  for (std::size_t byte = 0; byte < whole.size(); ++byte) {
    const int position = PositionOfFaultAt(byte);
    ASSERT_GE(position, previous) << "at byte " << byte;
    previous = position;
  }
  // And calls that a single position used to cover have one each: two headings, the
  // two empty lines after the seconds entry, and the pieces of the result.
  const std::string kStarts[] = {std::string(kTitle),
                                 std::string(kEntryHeading),
                                 "\r\n\r\n" + std::string(kResultHeading),
                                 "\r\n" + std::string(kResultHeading),
                                 std::string(kResultHeading),
                                 "0 " + std::string(kHoursUnit),
                                 std::string(kMinutesUnit),
                                 std::string(kClosingPrompt)};
  std::vector<int> positions;
  for (const std::string& start : kStarts) {
    const std::size_t byte = whole.find(start);
    ASSERT_NE(byte, std::string::npos) << start;
    positions.push_back(PositionOfFaultAt(byte));
  }
  for (std::size_t i = 1; i < positions.size(); ++i) {
    EXPECT_GT(positions[i], positions[i - 1]) << kStarts[i];
  }
}

}  // namespace
