// Redirected standard input from a pipe of the system's own, which wine's pipes from
// the host are not: read ahead without taking, only the bytes used taken out at the end,
// and a wait for the next byte that a break from the control handler ends.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/streams.hpp"
#include "platform/windows/standard_streams.hpp"
#include "tests/support/forked_run.hpp"

namespace {

struct Pipe {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
};

// Standard input from a new pipe holding bytes; its writer stays open.
Pipe InputPipe(const std::string& bytes) {
  Pipe pipe;
  CreatePipe(&pipe.read_end, &pipe.write_end, nullptr, 0);
  DWORD written = 0;
  WriteFile(pipe.write_end, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  SetStdHandle(STD_INPUT_HANDLE, pipe.read_end);
  PrepareStandardStreams();
  return pipe;
}

void Write(const std::string& text) {
  WriteStandardOutput(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST(WindowsStandardInput, APipeKeepsWhatTheRunDidNotUse) {
  const ForkedRun run = RunForked([] {
    const Pipe pipe = InputPipe("12\rREST");
    for (int i = 0; i < 3; ++i) Write(std::string(1, static_cast<char>(ReadStandardInputByte())));
    GiveBackUnusedInput();
    char rest[16] = {};
    DWORD got = 0;
    ReadFile(pipe.read_end, rest, sizeof rest, &got, nullptr);
    Write("|" + std::string(rest, got));
    FlushStandardOutput();
    ExitProcess(0);
  });
  EXPECT_EQ(run.output, "12\r|REST");
}

volatile LONG broken = -1;

// As the control handler's thread does, once the read waits.
DWORD WINAPI BreakLater(void*) {
  Sleep(300);
  broken = BreakRedirectedInput() ? 1 : 0;
  return 0;
}

TEST(WindowsStandardInput, ABreakEndsTheWaitForAPipeThatStaysOpen) {
  const ForkedRun run = RunForked([] {
    const Pipe pipe = InputPipe("");
    CreateThread(nullptr, 0, BreakLater, nullptr, 0, nullptr);
    const int first = ReadStandardInputByte();
    DWORD written = 0;
    WriteFile(pipe.write_end, "x", 1, &written, nullptr);
    const int second = ReadStandardInputByte();
    Write(std::to_string(first) + " " + std::to_string(second) + " " + std::to_string(broken));
    FlushStandardOutput();
    ExitProcess(0);
  });
  EXPECT_EQ(run.output, "3 120 1") << "the break key, then the byte written after it";
}

}  // namespace
