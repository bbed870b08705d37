#include "console/run_endings.hpp"

#include <gtest/gtest.h>

#include "lifecycle/startup.hpp"
#include "platform/streams.hpp"
#include "tests/support/forked_run.hpp"

namespace {

constexpr char kLocation[] = " in module ZEPHORIN at address 0000:";

TEST(RunTimeErrorReport, LineBreakMessageModuleAddressLineBreakAndExitZero) {
  struct Case {
    int number;
    std::uint16_t position;
    std::string message;
    std::string position_digits;
  };
  const Case kCases[] = {
      {62, 0x0046, "Input past end of file", "0046"}, {6, 0x0097, "Overflow", "0097"},
      {11, 0x00AB, "Division by zero", "00AB"},       {25, 0xFFFF, "Device fault", "FFFF"},
      {200, 0x0152, "Unprintable error", "0152"},     {1, 0x0000, "Unprintable error", "0000"},
  };
  for (const Case& c : kCases) {
    const ForkedRun run = RunForked([&] {
      SetCodeLocation(c.position);
      RaiseRunTimeError(c.number);
    });
    EXPECT_TRUE(run.ExitedWithZero()) << c.number << " status " << run.status;
    EXPECT_EQ(run.output, "\r\n" + c.message + kLocation + c.position_digits + "\r\n");
  }
}

TEST(RunTimeErrorReport, TheLocationIsTheLastOneSet) {
  const ForkedRun run = RunForked([] {
    SetCodeLocation(0x0046);
    SetCodeLocation(0x007C);
    RaiseRunTimeError(62);
  });
  EXPECT_EQ(run.output, std::string("\r\nInput past end of file") + kLocation + "007C\r\n");
}

TEST(BreakEnding, BreakWithoutLineBreaksAndNoPromptWhenRedirected) {
  const ForkedRun run = RunForked([] { EndOnBreak(); });
  EXPECT_TRUE(run.ExitedWithZero()) << run.status;
  EXPECT_EQ(run.output, "*Break*");
}

TEST(StartupFailureReport, LineBreakTextLineBreak) {
  const ForkedRun run = RunForked([] { EndOnStartupFailure(); });
  EXPECT_TRUE(run.ExitedWithZero()) << run.status;
  EXPECT_EQ(run.output, "\r\nRequires DOS 2.10 or later\r\n");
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
    dup2(device, STDOUT_FILENO);
    PrepareStandardStreams();
    SetDeviceErrorHandler(RaiseRunTimeError);
    RaiseRunTimeError(62);
  });
  EXPECT_TRUE(full.ExitedWithZero()) << full.status;

  const ForkedRun closed_pipe = RunForked([] {
    int ends[2];
    if (pipe(ends) != 0) _exit(98);
    close(ends[0]);
    dup2(ends[1], STDOUT_FILENO);
    PrepareStandardStreams();
    SetDeviceErrorHandler(RaiseRunTimeError);
    EndOnBreak();
  });
  EXPECT_TRUE(closed_pipe.ExitedWithZero()) << closed_pipe.status;
}

#endif

}  // namespace
