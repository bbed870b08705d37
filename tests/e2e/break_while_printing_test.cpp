// A Ctrl+C typed while the program is still printing is a key like any other: it waits
// for the next entry, which ends the run with the break, and no signal kills the run.
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/shown_texts.hpp"

namespace {

using namespace std::chrono_literals;

bool WaitForRawMode(int master) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  termios modes{};
  while (tcgetattr(master, &modes) == 0 && (modes.c_lflag & ISIG) != 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return (modes.c_lflag & ISIG) == 0;
}

std::string ReadToEnd(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, got);
  return bytes;
}

TEST(BreakWhilePrinting, WaitsForTheNextEntryInsteadOfKillingTheRun) {
  // Standard output is a pipe that is already full, so the program blocks in its first
  // write of the screen, before any entry, with the keyboard on the terminal.
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  const int capacity = fcntl(output[1], F_SETPIPE_SZ, 4096);
  ASSERT_GT(capacity, 0);
  fcntl(output[1], F_SETFL, O_NONBLOCK);
  const std::string filler(static_cast<std::size_t>(capacity), '#');
  ASSERT_EQ(write(output[1], filler.data(), filler.size()), capacity);
  fcntl(output[1], F_SETFL, 0);

  winsize size = {25, 80, 0, 0};
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(output[1], STDOUT_FILENO);
    close(output[0]);
    close(output[1]);
    execl(ZEPHORIN_BINARY, ZEPHORIN_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(output[1]);

  ASSERT_TRUE(WaitForRawMode(master)) << "the terminal is raw before the program prints";
  ASSERT_EQ(write(master, "\x03", 1), 1);
  std::this_thread::sleep_for(100ms);

  const std::string written = ReadToEnd(output[0]);
  close(output[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(master);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string ending = std::string(kDegreesPrompt) + kBreakText;
  ASSERT_GE(written.size(), ending.size());
  EXPECT_EQ(written.substr(written.size() - ending.size()), ending);
}

}  // namespace
