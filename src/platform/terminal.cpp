/*
 * Opens the controlling terminal once, on first use, and keeps its descriptor, original settings
 * and an event pipe in one shared state. Raw mode is counted, so nested holders share it and the
 * saved settings return with the last release. A signal handler can restore the terminal from
 * bytes prepared beforehand, or leave a byte in the pipe. Whoever waits for events later drains
 * that pipe, goes raw again if a hold remains, and redraws.
 */
#include "platform/terminal.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/video.hpp"

namespace {

constexpr std::size_t kRestoreCapacity = 96;

struct TerminalState {
  bool opened = false;
  int descriptor = -1;
  termios saved = {};
  bool saved_valid = false;
  int raw_depth = 0;  // raw while above 0: the run holds one, an entry another
  int event_pipe[2] = {-1, -1};
  // Two buffers, so that a signal handler always finds a whole one.
  char restore[2][kRestoreCapacity] = {};
  volatile std::size_t restore_length[2] = {0, 0};
  volatile sig_atomic_t restore_current = 0;
};
TerminalState terminal;

void EnsureOpened() {
  // A failed open is not tried again: the descriptor stays -1 and later calls find no terminal.
  if (terminal.opened) return;
  terminal.opened = true;
  terminal.descriptor = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal.descriptor < 0) return;
  terminal.saved_valid = tcgetattr(terminal.descriptor, &terminal.saved) == 0;
  // Non-blocking at both ends: a handler never waits on a full pipe, and draining stops once it is
  // empty.
  if (pipe2(terminal.event_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    terminal.event_pipe[0] = terminal.event_pipe[1] = -1;
  }
}

bool InForeground() {
  return tcgetpgrp(terminal.descriptor) == getpgrp();
}

// A process in the background would be stopped by SIGTTOU for changing the settings;
// with it blocked the change simply happens.
void SetAttributes(const termios& settings) {
  sigset_t ttou;
  sigset_t previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &previous);
  tcsetattr(terminal.descriptor, TCSADRAIN, &settings);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void ApplyRawMode() {
  // Built from the saved settings, not the current ones, so applying it again gives the same
  // result.
  termios raw = terminal.saved;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  SetAttributes(raw);
}

void WriteAll(const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = write(terminal.descriptor, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

}  // namespace

bool TerminalPresent() {
  return TerminalDescriptor() >= 0;
}

int TerminalDescriptor() {
  EnsureOpened();
  return terminal.descriptor;
}

TerminalSize GetTerminalSize() {
  winsize size{};
  if (!TerminalPresent() || ioctl(terminal.descriptor, TIOCGWINSZ, &size) != 0) return {0, 0};
  return {size.ws_row, size.ws_col};
}

void WriteTerminal(std::string_view bytes) {
  if (!TerminalPresent()) return;
  WriteAll(bytes.data(), bytes.size());
}

void EnterRawMode() {
  if (!TerminalPresent() || !terminal.saved_valid) return;
  ++terminal.raw_depth;
  // In the background only the count rises; ServeTerminalEvents applies the mode once the run is
  // in the foreground.
  if (InForeground()) ApplyRawMode();
}

void LeaveRawMode() {
  if (!TerminalPresent() || !terminal.saved_valid) return;
  // From depth 2 the first call leaves 1 and returns, the second reaches 0 and restores; at 0 the
  // count never goes negative.
  if (terminal.raw_depth > 0 && --terminal.raw_depth > 0) return;
  SetAttributes(terminal.saved);
}

void RestoreTerminal() {
  if (terminal.descriptor < 0) return;
  // The interrupted code may be about to read errno, which the calls below can change.
  const int saved_errno = errno;
  const sig_atomic_t current = terminal.restore_current;
  WriteAll(terminal.restore[current], terminal.restore_length[current]);
  // Once is enough: a second way out must not move the cursor on again. The next flush
  // (after a continue) sets new bytes.
  terminal.restore_length[current] = 0;
  if (terminal.saved_valid) SetAttributes(terminal.saved);
  errno = saved_errno;
}

void SetTerminalRestoreBytes(std::string_view bytes) {
  // With buffer 0 current, the bytes go to buffer 1 and the index flips last, so a signal midway
  // still sends the old bytes. Anything past 96 bytes is cut off.
  const sig_atomic_t next = 1 - terminal.restore_current;
  const std::size_t length = bytes.size() < kRestoreCapacity ? bytes.size() : kRestoreCapacity;
  std::memcpy(terminal.restore[next], bytes.data(), length);
  terminal.restore_length[next] = length;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  terminal.restore_current = next;
}

void NoteTerminalEvent() {
  if (terminal.event_pipe[1] < 0) return;
  const int saved_errno = errno;
  const char event = 1;
  if (write(terminal.event_pipe[1], &event, 1) < 0) {
    // A full pipe already holds an event to serve.
  }
  errno = saved_errno;
}

int TerminalEventDescriptor() {
  EnsureOpened();
  return terminal.descriptor < 0 ? -1 : terminal.event_pipe[0];
}

void ServeTerminalEvents() {
  if (TerminalEventDescriptor() < 0) return;
  char drained[64];
  // However many events were noted, one redraw answers them all.
  while (read(terminal.event_pipe[0], drained, sizeof drained) > 0) {
  }
  if (!InForeground()) return;
  // RestoreTerminal leaves the depth alone, so a hold from before a stop still counts here.
  if (terminal.raw_depth > 0) ApplyRawMode();
  RedrawDisplay();
}
