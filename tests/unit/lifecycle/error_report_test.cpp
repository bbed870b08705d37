/*
 * Checks the output and exit status of the ways a run can end: a numbered error, a break, a
 * start-up failure and a normal end. Each ending terminates its process, so it is called in a
 * child through RunForked, and the test then examines the status and output that come back. For
 * errors and breaks the child calls InstallRunEndings first, and SetCodeLocation supplies the
 * position that an error report prints.
 */
#include "console/run_endings.hpp"

#include <gtest/gtest.h>

#include "lifecycle/error_report.hpp"
#include "lifecycle/program_end.hpp"
#include "lifecycle/startup.hpp"
#include "platform/streams.hpp"
#include "tests/support/forked_run.hpp"
#include "tests/support/shown_texts.hpp"

namespace {

constexpr char kCodeBase[] = "0000:";

TEST(RunTimeErrorReport, LineBreakMessageModuleAddressLineBreakAndExitZero) {
  struct Case {
    int number;
    std::uint16_t position;
    std::uint8_t shown;  // the row whose message the report shows
    std::string position_digits;
  };
  // Numbers 200 and 1 have no message of their own and show that of 255. The position is always
  // four upper-case hexadecimal digits, so 0x00AB is printed as 00AB.
  const Case kCases[] = {
      {62, 0x0046, 62, "0046"}, {6, 0x0097, 6, "0097"},     {11, 0x00AB, 11, "00AB"},
      {25, 0xFFFF, 25, "FFFF"}, {200, 0x0152, 255, "0152"}, {1, 0x0000, 255, "0000"},
  };
  for (const Case& c : kCases) {
    const ForkedRun run = RunForked([&] {
      InstallRunEndings();
      SetCodeLocation(c.position);
      RaiseRunTimeError(c.number);
    });
    EXPECT_TRUE(run.ExitedWithZero()) << c.number << " status " << run.status;
    EXPECT_EQ(run.output, "\r\n" + ReportLead(c.shown) + kCodeBase + c.position_digits + "\r\n");
  }
}

TEST(RunTimeErrorReport, TheLocationIsTheLastOneSet) {
  const ForkedRun run = RunForked([] {
    InstallRunEndings();
    SetCodeLocation(0x0046);
    SetCodeLocation(0x007C);
    RaiseRunTimeError(62);
  });
  EXPECT_EQ(run.output, "\r\n" + ReportLead(62) + kCodeBase + "007C\r\n");
}

TEST(BreakEnding, BreakWithoutLineBreaksAndNoPromptWhenRedirected) {
  const ForkedRun run = RunForked([] {
    InstallRunEndings();
    EndOnBreak();
  });
  EXPECT_TRUE(run.ExitedWithZero()) << run.status;
  EXPECT_EQ(run.output, kBreakText);
}

TEST(StartupFailureReport, LineBreakTextLineBreak) {
  const ForkedRun run = RunForked([] { EndOnStartupFailure(); });
  EXPECT_TRUE(run.ExitedWithZero()) << run.status;
  EXPECT_EQ(run.output, "\r\n" + Message(MessageGroup::StartupFailure, 0) + "\r\n");
}

TEST(NormalEnd, PrintsNothingAndExitsWithZero) {
  const ForkedRun run = RunForked([] { EndProgram(); });
  EXPECT_TRUE(run.ExitedWithZero()) << run.status;
  EXPECT_EQ(run.output, "");
}

// POSIX devices; the Windows build's failing device is in unit/platform/windows.
#ifndef _WIN32
// A report that cannot itself be written ends the run at once, with exit code 0.
TEST(RunTimeErrorReport, AReportOnAFailingDeviceEndsTheRun) {
  const ForkedRun full = RunForked([] {
    const int device = open("/dev/full", O_WRONLY);
    // Standard output has to be replaced before the streams are prepared and the ending writes. On
    // Linux, /dev/full opens normally but refuses each write as if the disk were full.
    dup2(device, STDOUT_FILENO);
    PrepareStandardStreams();
    InstallRunEndings();
    RaiseRunTimeError(62);
  });
  EXPECT_TRUE(full.ExitedWithZero()) << full.status;

  const ForkedRun closed_pipe = RunForked([] {
    int ends[2];
    // A status other than 0 makes a failed set-up fail the test instead of passing for a proper
    // ending.
    if (pipe(ends) != 0) _exit(98);
    // With no reader left, a write raises SIGPIPE, whose default action would kill the child
    // instead of letting it exit with 0.
    close(ends[0]);
    dup2(ends[1], STDOUT_FILENO);
    PrepareStandardStreams();
    InstallRunEndings();
    EndOnBreak();
  });
  EXPECT_TRUE(closed_pipe.ExitedWithZero()) << closed_pipe.status;
}

#endif

}  // namespace
