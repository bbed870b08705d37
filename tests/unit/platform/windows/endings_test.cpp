// How the Windows program's runs end where POSIX's end through signals: a crash gives
// the console back and ends with its exception code, as an unhandled one would; a
// device error becomes its numbered report.
#include <gtest/gtest.h>
#include <windows.h>

#include "console/run_endings.hpp"
#include "lifecycle/error_report.hpp"
#include "lifecycle/fault_handlers.hpp"
#include "platform/streams.hpp"
#include "tests/support/forked_run.hpp"

namespace {

// Deeper than any stack, as far as the compiler can tell.
volatile int recursion_limit = 1 << 30;
int Recurse(int depth) {
  volatile char room[4096];
  room[0] = static_cast<char>(depth);
  return depth < recursion_limit ? Recurse(depth + 1) + room[0] : 0;
}

TEST(WindowsEndings, CrashesEndWithTheirExceptionCodeAndNoReport) {
  const ForkedRun access = RunForked([] {
    InstallFaultHandlers();
    *static_cast<volatile int*>(nullptr) = 1;
  });
  EXPECT_EQ(access.status, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
  EXPECT_EQ(access.output, "");
  // Unhandled, a stack overflow can end the process silently with exit code 0.
  const ForkedRun stack = RunForked([] {
    InstallFaultHandlers();
    Recurse(0);
  });
  EXPECT_EQ(stack.status, static_cast<DWORD>(EXCEPTION_STACK_OVERFLOW));
  EXPECT_EQ(stack.output, "");
}

// The device error's number, as the exit code of a handler that ends with it.
void ExitWithNumber(int number) {
  ExitProcess(static_cast<UINT>(number));
}

HANDLE ClosedPipe() {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  CreatePipe(&read_end, &write_end, nullptr, 0);
  CloseHandle(read_end);
  return write_end;
}

HANDLE ReadOnlyFile() {
  char path[MAX_PATH];
  GetTempFileNameA(".", "zph", 0, path);
  return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

TEST(WindowsEndings, DeviceErrorsOfTheStandardStreamsBecomeTheirNumbers) {
  struct DeviceCase {
    const char* what;
    void (*fault)();
    DWORD number;
  };
  const DeviceCase cases[] = {
      {"written to a pipe nobody reads",
       [] {
         SetStdHandle(STD_OUTPUT_HANDLE, ClosedPipe());
         const std::uint8_t byte = 'x';
         WriteStandardOutput(&byte, 1);
         FlushStandardOutput();
       },
       25},
      {"written to a file open for reading only",
       [] {
         SetStdHandle(STD_OUTPUT_HANDLE, ReadOnlyFile());
         const std::uint8_t byte = 'x';
         WriteStandardOutput(&byte, 1);
         FlushStandardOutput();
       },
       70},
      {"read from a stream that is not open",
       [] {
         SetStdHandle(STD_INPUT_HANDLE, INVALID_HANDLE_VALUE);
         ReadStandardInputByte();
       },
       68},
  };
  for (const DeviceCase& c : cases) {
    const ForkedRun run = RunForked([&] {
      SetDeviceErrorHandler(ExitWithNumber);
      c.fault();
    });
    EXPECT_EQ(run.status, c.number) << c.what;
  }
}

// A report that cannot itself be written ends the run at once, with exit code 0.
TEST(WindowsEndings, AReportOnAFailingDeviceEndsTheRun) {
  const ForkedRun run = RunForked([] {
    SetStdHandle(STD_OUTPUT_HANDLE, ClosedPipe());
    InstallRunEndings();
    EndOnBreak();
  });
  EXPECT_TRUE(run.ExitedWithZero()) << run.status;
}

}  // namespace
