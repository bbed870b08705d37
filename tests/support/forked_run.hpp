// Runs an ending in a child process, as the endings leave the process: without a
// controlling terminal, standard input from /dev/null unless the body changes it,
// standard output collected through a pipe, the console status taken from these.
// Windows has no fork: there the test program runs again as the child, only the test
// that asked, and that test's run reaches the same body (see the Windows part below).
#pragma once

#ifdef _WIN32

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "console/screen_output.hpp"

struct ForkedRun {
  DWORD status;  // the exit code
  std::string output;
  bool ExitedWithZero() const { return status == 0; }
};

namespace forked_run_detail {

constexpr char kCallVariable[] = "ZEPHORIN_FORKED_CALL";
constexpr char kOutputVariable[] = "ZEPHORIN_FORKED_OUTPUT";

// The number of this call within the running test, from 1.
inline int NextCall(const std::string& test) {
  static std::string counted;
  static int calls = 0;
  if (test != counted) {
    counted = test;
    calls = 0;
  }
  return ++calls;
}

// The child: standard output the parent's pipe, standard input the null device, and
// gtest's own output (written before) went to the null device.
[[noreturn]] inline void RunAsChild(const std::function<void()>& body) {
  const auto output =
      reinterpret_cast<HANDLE>(std::strtoull(std::getenv(kOutputVariable), nullptr, 10));
  SetStdHandle(STD_OUTPUT_HANDLE, output);
  _dup2(_open_osfhandle(reinterpret_cast<intptr_t>(output), _O_BINARY), 1);
  const HANDLE null_input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
  SetStdHandle(STD_INPUT_HANDLE, null_input);
  TakeNoteOfScreen();
  body();
  _exit(99);
}

inline HANDLE NullDevice(bool inherited) {
  SECURITY_ATTRIBUTES security = {sizeof security, nullptr, inherited ? TRUE : FALSE};
  return CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &security, OPEN_EXISTING, 0, nullptr);
}

}  // namespace forked_run_detail

// A body that comes back is told apart by exit code 99. The calls of the test before
// the child's own give nothing in the child.
inline ForkedRun RunForked(const std::function<void()>& body) {
  using namespace forked_run_detail;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string test = std::string(info->test_suite_name()) + "." + info->name();
  const int call = NextCall(test);
  if (const char* wanted = std::getenv(kCallVariable)) {
    if (std::atoi(wanted) == call) RunAsChild(body);
    return {0, {}};
  }
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherited, 0)) return {~0u, {}};
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  SetEnvironmentVariableA(kCallVariable, std::to_string(call).c_str());
  SetEnvironmentVariableA(kOutputVariable,
                          std::to_string(reinterpret_cast<std::uintptr_t>(write_end)).c_str());
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  std::string command = std::string("\"") + program + "\" --gtest_filter=" + test;
  const HANDLE null_device = NullDevice(true);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = null_device;
  PROCESS_INFORMATION child = {};
  // Wine under load now and then fails to create a process that starts the next time.
  bool started = false;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    if (attempt > 0) Sleep(500);
    started = CreateProcessA(program, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                             &startup, &child);
  }
  SetEnvironmentVariableA(kCallVariable, nullptr);
  SetEnvironmentVariableA(kOutputVariable, nullptr);
  CloseHandle(write_end);
  CloseHandle(null_device);
  ForkedRun run{~0u, {}};
  if (started) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      run.output.append(buffer, got);
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    GetExitCodeProcess(child.hProcess, &run.status);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
  }
  CloseHandle(read_end);
  return run;
}

#else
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

#endif
