/*
 * Runs the standard stream functions in forked children whose descriptors are first closed,
 * redirected or made awkward, so the test process keeps its own streams. The parent judges a child
 * by its wait status, its captured output and, for device errors, one byte sent over a separate
 * pipe. In each child the setup comes before PrepareStandardStreams, which therefore meets the
 * streams as the case left them. Exit codes from 95 to 98 mark a step that went wrong inside a
 * child.
 */
#include "platform/streams.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>

#include <cstring>
#include <vector>

#include "platform/posix/standard_streams.hpp"
#include "platform/signals.hpp"
#include "tests/support/forked_run.hpp"

namespace {

// The pipe's write end, set in the child only. It is a global because the handler is a plain
// function that receives nothing but the number.
int side_channel = -1;

// The number travels as one byte, so it must fit in 0 to 255. Exit status 0 lets the parent tell a
// reported error from a child that failed.
[[noreturn]] void SendNumber(int number) {
  const char code = static_cast<char>(number);
  if (write(side_channel, &code, 1) != 1) _exit(97);
  _exit(0);
}

// The device-error number that the operation reaches, or -1 when it returned.
int DeviceErrorNumberOf(const std::function<void()>& setup,
                        const std::function<void()>& operation) {
  int side[2];
  if (pipe(side) != 0) return -2;
  const ForkedRun run = RunForked([&] {
    close(side[0]);
    side_channel = side[1];
    setup();
    PrepareStandardStreams();
    SetDeviceErrorHandler(SendNumber);
    operation();
    _exit(0);
  });
  // The parent's own write end must go before the read: while it is open, a child that sent
  // nothing would leave the read waiting instead of giving end of file, which becomes -1.
  close(side[1]);
  char code = 0;
  const ssize_t got = read(side[0], &code, 1);
  close(side[0]);
  EXPECT_TRUE(run.ExitedWithZero()) << run.status;
  return got == 1 ? static_cast<unsigned char>(code) : -1;
}

// The descriptor must be open on entry. If it were free, open could return that same number and
// the close would shut it again.
void Redirect(int descriptor, const char* path, int flags) {
  const int opened = open(path, flags);
  dup2(opened, descriptor);
  close(opened);
}

// The write alone may only hold the bytes; the flush makes them reach the device, where the error
// arises.
void WriteSome() {
  const std::uint8_t bytes[] = {'a', 'b'};
  WriteStandardOutput(bytes, sizeof bytes);
  FlushStandardOutput();
}

void ReadSome() {
  ReadStandardInputByte();
}

TEST(StandardStreams, DeviceErrorsReachTheHandlerWithTheirNumber) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::function<void()> operation;
    int number;
  };
  const Case kCases[] = {
      {"output on a full device", [] { Redirect(STDOUT_FILENO, "/dev/full", O_WRONLY); }, WriteSome,
       25},
      {"output into a pipe nobody reads",
       [] {
         // Writing to a pipe without a reader raises SIGPIPE, which by default kills the process.
         // The expected 25 needs the write to fail with EPIPE instead.
         int ends[2];
         if (pipe(ends) != 0) _exit(98);
         close(ends[0]);
         dup2(ends[1], STDOUT_FILENO);
       },
       WriteSome, 25},
      {"output closed", [] { close(STDOUT_FILENO); }, WriteSome, 68},
      {"output open for reading only", [] { Redirect(STDOUT_FILENO, "/dev/null", O_RDONLY); },
       WriteSome, 68},
      {"input a directory", [] { Redirect(STDIN_FILENO, "/", O_RDONLY | O_DIRECTORY); }, ReadSome,
       57},
      {"input closed", [] { close(STDIN_FILENO); }, ReadSome, 68},
      {"input open for writing only", [] { Redirect(STDIN_FILENO, "/dev/null", O_WRONLY); },
       ReadSome, 68},
      {"output that works", [] {}, WriteSome, -1},
      {"input at its end", [] {}, ReadSome, -1},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(DeviceErrorNumberOf(c.setup, c.operation), c.number) << c.name;
  }
}

// A closed standard stream stays closed although the next descriptor opened would
// take its number.
TEST(StandardStreams, AClosedStreamIsNotTakenOverByALaterOpen) {
  const int number = DeviceErrorNumberOf([] { close(STDOUT_FILENO); },
                                         [] {
                                           // open returns the lowest free number, so with standard
                                           // input open this would be 1 unless that number had
                                           // been kept occupied.
                                           const int later = open("/dev/null", O_WRONLY);
                                           if (later == STDOUT_FILENO) _exit(96);
                                           if (StandardOutputIsConsole()) _exit(95);
                                           WriteSome();
                                         });
  EXPECT_EQ(number, 68);
}

void ComeBack(int) {}

// Without a handler, or with one that comes back, a device error still does not return
// to the operation: the process ends as a crash does, which gives the terminal back.
TEST(StandardStreams, ADeviceErrorThatNoHandlerEndsDoesNotReturn) {
  for (const DeviceErrorHandler handler : {static_cast<DeviceErrorHandler>(nullptr), ComeBack}) {
    const ForkedRun run = RunForked([handler] {
      Redirect(STDOUT_FILENO, "/dev/full", O_WRONLY);
      PrepareStandardStreams();
      SetDeviceErrorHandler(handler);
      WriteSome();
    });
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGABRT)
        << (handler == nullptr ? "none" : "one that comes back") << ": " << run.status;
  }
}

// Empty but needed: by default SIGALRM ends the process, and an ignored signal would interrupt no
// write.
void OnAlarm(int) {}

// 4 MiB, far more than a pipe usually holds. i * 7 alone repeats every 256 bytes; i / 251 breaks
// that: byte 0 is 0, but byte 256 is 1792 + 1, cut to 1. Blocks that change places therefore show.
std::vector<std::uint8_t> Pattern() {
  std::vector<std::uint8_t> bytes(4 << 20);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

void InterruptOften() {
  struct sigaction action = {};
  action.sa_handler = OnAlarm;  // no SA_RESTART: writes come back short or with EINTR
  sigaction(SIGALRM, &action, nullptr);
  // First after 200 microseconds, then again at that interval.
  const itimerval often = {{0, 200}, {0, 200}};
  setitimer(ITIMER_REAL, &often, nullptr);
}

void MakeOutputNonBlocking() {
  // The flags already set are kept. A full pipe now fails the write with EAGAIN instead of making
  // it wait.
  fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
}

// Interrupted and partial writes, and a non-blocking pipe that fills, lose nothing.
TEST(StandardStreams, EveryByteArrivesThroughInterruptionsAndFullPipes) {
  const std::vector<std::uint8_t> pattern = Pattern();
  struct Case {
    const char* name;
    void (*setup)();
  };
  const Case kCases[] = {
      {"interrupted", InterruptOften},
      {"non-blocking", MakeOutputNonBlocking},
  };
  for (const Case& c : kCases) {
    const ForkedRun run = RunForked([&] {
      c.setup();
      PrepareStandardStreams();
      WriteStandardOutput(pattern.data(), pattern.size());
      FlushStandardOutput();
      _exit(0);
    });
    EXPECT_TRUE(run.ExitedWithZero()) << c.name << " status " << run.status;
    // Compared inside EXPECT_TRUE so that a failure prints the size, not megabytes of bytes.
    EXPECT_TRUE(run.output == std::string(pattern.begin(), pattern.end()))
        << c.name << " " << run.output.size();
  }
}

// What was written and is held goes out at every ending signal and crash, before the
// process dies of it.
TEST(StandardStreams, HeldOutputGoesOutAtEndingSignalsAndCrashes) {
  for (const int signal_number : {SIGTERM, SIGHUP, SIGSEGV, SIGABRT, SIGILL}) {
    const ForkedRun run = RunForked([signal_number] {
      PrepareStandardStreams();
      InstallSignalHandlers([](ProcessorFault) { _exit(98); });
      const std::uint8_t text[] = {'h', 'e', 'l', 'd'};
      // No flush follows, so bytes still held here depend on the signal's handling to get out.
      WriteStandardOutput(text, sizeof text);
      raise(signal_number);
    });
    EXPECT_EQ(run.output, "held") << strsignal(signal_number);
    EXPECT_FALSE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 99)
        << strsignal(signal_number);
  }
}

}  // namespace
