// The POSIX terminal of the run, found once from the standard streams: keys come from
// the terminal that standard input is, the screen goes to the terminal that standard
// output is (the other one when only one of them is a terminal). It is held only in the
// foreground, raw when keys come from it, and given back on every way out.
//
// Its divisions, in order:
//   the terminal's record, and finding the terminals of the standard streams;
//   the foreground: the job's group, the stop signals, the wait until it is the job's;
//   raw mode taken and kept, and the writes to the terminal;
//   the functions of platform/terminal.hpp, vt/vt_terminal.hpp and terminal_events.hpp.
#include "platform/terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/posix/portable_calls.hpp"
#include "platform/posix/standard_streams.hpp"
#include "platform/posix/terminal_events.hpp"
#include "vt/vt_terminal.hpp"

namespace {

constexpr std::size_t kRestoreCapacity = kTerminalRestoreCapacity;
// Keys that the line discipline made signals, waiting to be read; more are signals.
constexpr sig_atomic_t kSignalKeysKept = 8;

struct TerminalState {
  bool found = false;
  int keys = -1;    // the terminal that standard input is
  int screen = -1;  // the terminal that standard output is, else the keys' one
  bool screen_is_error_stream = false;
  bool raw_wanted = false;
  bool asked = false;  // the terminal's cursor shape, once
  termios saved = {};
  bool saved_valid = false;
  // Written outside the handlers and read by them.
  volatile sig_atomic_t raw_applied = 0;
  volatile sig_atomic_t screen_held = 0;
  volatile sig_atomic_t continues = 0;
  volatile sig_atomic_t given_back = 0;  // until a stop's handler goes on
  volatile sig_atomic_t retakes = 0;     // by a stop's handler, in the foreground again
  sig_atomic_t retakes_drawn = 0;        // the retakes that a draw has followed
  bool foreign = false;                  // another job's for good
  bool hung_up = false;                  // seen while waiting for the foreground
  bool screen_fresh = false;             // taken, and nothing written since
  pid_t own_group = 0;                   // the run never changes its process group
  // Held, and since then no key read and no signal noted: the hold stands as it is.
  bool hold_stands = false;
  volatile sig_atomic_t signals_noted = 0;
  sig_atomic_t signals_seen = 0;
  // Keys the line discipline took in the modes given back for a stop: Ctrl+C typed as
  // a signal, and the bytes already queued when the terminal was raw again, whose line
  // feeds were carriage returns.
  bool keys_signal = false;  // the keys' terminal is the session's, whose keys send signals
  volatile sig_atomic_t signal_keys[kSignalKeysKept] = {};
  volatile sig_atomic_t signal_keys_typed = 0;
  volatile sig_atomic_t signal_keys_taken = 0;
  volatile sig_atomic_t queued_in_modes_given_back = 0;
  int event_pipe[2] = {-1, -1};
  // Two buffers, so that a signal handler always finds a whole one.
  char restore[2][kRestoreCapacity] = {};
  std::atomic<std::size_t> restore_length[2] = {0, 0};
  volatile sig_atomic_t restore_current = 0;
};
TerminalState terminal;
static_assert(std::atomic<std::size_t>::is_always_lock_free);

bool SameDevice(int a, int b) {
  struct stat first = {};
  struct stat second = {};
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && S_ISCHR(first.st_mode) &&
         first.st_rdev == second.st_rdev;
}

// A descriptor of the stream's terminal that is the program's own, so that reading it
// without blocking changes nothing for the shell that shares the stream. The stream
// itself when the terminal has no name to open.
int OpenTerminalOf(int stream, int controlling) {
  if (controlling >= 0 && SameDevice(stream, controlling)) return controlling;
  char name[256];
  if (ttyname_r(stream, name, sizeof name) == 0) {
    const int own = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (own >= 0 && SameDevice(own, stream)) return own;
    if (own >= 0) close(own);
  }
  return stream;
}

// The run's own descriptor of the terminal that the stream is; -1 where it has none.
// Those it opened itself come after the standard streams, which are all open.
int OwnDescriptorOf(int stream) {
  if (isatty(stream) != 1) return -1;
  for (const int own : {terminal.keys, terminal.screen}) {
    if (own > STDERR_FILENO && SameDevice(own, stream)) return own;
  }
  return -1;
}

void EnsureFound() {
  if (terminal.found) return;
  terminal.found = true;
  terminal.own_group = getpgrp();
  const bool input = isatty(STDIN_FILENO) == 1;
  const bool output = isatty(STDOUT_FILENO) == 1;
  if (!input && !output) return;
  const int controlling = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (input) terminal.keys = OpenTerminalOf(STDIN_FILENO, controlling);
  // Only the controlling terminal has a foreground group to tell.
  terminal.keys_signal = terminal.keys >= 0 && tcgetpgrp(terminal.keys) != -1;
  terminal.screen = output ? OpenTerminalOf(STDOUT_FILENO, controlling) : terminal.keys;
  if (terminal.keys >= 0 && terminal.screen != terminal.keys &&
      SameDevice(terminal.keys, terminal.screen)) {
    if (terminal.screen != controlling && terminal.screen > STDERR_FILENO) close(terminal.screen);
    terminal.screen = terminal.keys;
  }
  if (controlling >= 0 && controlling != terminal.keys && controlling != terminal.screen) {
    close(controlling);
  }
  if (!OpenPipe(terminal.event_pipe, true)) {
    terminal.event_pipe[0] = terminal.event_pipe[1] = -1;
  }
  terminal.screen_is_error_stream =
      isatty(STDERR_FILENO) == 1 && SameDevice(terminal.screen, STDERR_FILENO);
  NoteOwnTerminalDescriptors(OwnDescriptorOf(STDOUT_FILENO), OwnDescriptorOf(STDERR_FILENO));
}

// The streams keep the lost-output line while the screen held is standard error's
// terminal. Async-signal-safe.
void NoteScreenHeld(bool held) {
  terminal.screen_held = held ? 1 : 0;
  NoteErrorStreamDrawnOn(held && terminal.screen_is_error_stream);
}

// Only the controlling terminal has a foreground; on any other the program is never in
// the background.
bool InBackground(int descriptor, pid_t own_group) {
  if (descriptor < 0) return false;
  const pid_t foreground = tcgetpgrp(descriptor);
  return foreground > 0 && foreground != own_group;
}

// Both terminals, asked once where they are one.
bool EitherInBackground(pid_t own_group) {
  return InBackground(terminal.keys, own_group) ||
         (terminal.screen != terminal.keys && InBackground(terminal.screen, own_group));
}

bool Blocks(int signal_number) {
  struct sigaction current = {};
  sigaction(signal_number, nullptr, &current);
  sigset_t blocked;
  sigprocmask(SIG_BLOCK, nullptr, &blocked);
  return ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) ||
         sigismember(&blocked, signal_number) == 1;
}

// The stop that the system gives a background job touching its terminal, or 0 where
// the caller ignores or blocks both.
int StopSignal() {
  for (const int signal_number : {SIGTTOU, SIGTTIN}) {
    if (!Blocks(signal_number)) return signal_number;
  }
  return 0;
}

// Whether a shell can still bring a job that cannot stop into the foreground: its
// parent is in the same session, in another group. A parent elsewhere (the job outlived
// the subshell that started it and went to init) knows no such job.
bool ShellKnowsTheJob() {
  const pid_t parent = getppid();
  return getsid(parent) == getsid(0) && getpgid(parent) != getpgrp();
}

// Until the shell gives the job its terminal: fg continues it. A hang-up ends the wait
// too, and a foreground given without a continue is seen within a second.
void WaitWithoutStopping() {
  constexpr int kLookAgainMilliseconds = 1000;
  pollfd watched[2] = {{terminal.keys >= 0 ? terminal.keys : terminal.screen, 0, 0},
                       {terminal.event_pipe[0], POLLIN, 0}};
  const nfds_t count = watched[1].fd >= 0 ? 2 : 1;
  if (poll(watched, count, kLookAgainMilliseconds) > 0 && count == 2 && watched[1].revents != 0) {
    char drained[64];
    while (read(terminal.event_pipe[0], drained, sizeof drained) > 0) {
    }
  }
  if ((watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) terminal.hung_up = true;
}

// From now on nothing is drawn on the terminal or read from it, the report included.
[[noreturn]] void GiveUpTheTerminal() {
  terminal.foreign = true;
  EndOnForeignTerminal();
}

// A background job first waits for the foreground: stopped as the system stops one
// that touches its terminal, continued by the shell, and stopped again while it is
// still in the background; one that cannot stop waits without stopping. Where the job
// can never have the terminal (an orphaned group: the stop does not happen, or no
// shell knows the job), the run ends with the device-error report.
bool WaitForForeground() {
  while (TerminalInBackground()) {
    if (terminal.hung_up) return false;
    const int stop = StopSignal();
    if (stop == 0) {
      if (!ShellKnowsTheJob()) GiveUpTheTerminal();
      WaitWithoutStopping();
      continue;
    }
    const sig_atomic_t continues = terminal.continues;
    kill(0, stop);
    if (terminal.continues == continues) GiveUpTheTerminal();
  }
  return true;
}

bool IsRaw(const termios& settings) {
  return (settings.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) == 0 &&
         (settings.c_iflag & (ICRNL | INLCR | IGNCR | IXON)) == 0 &&
         (settings.c_oflag & OPOST) == 0;
}

// A change made from the background would stop the process; while giving the terminal
// back it simply happens.
void SetAttributes(const termios& settings) {
  sigset_t ttou;
  sigset_t previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &previous);
  tcsetattr(terminal.keys, TCSADRAIN, &settings);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

termios RawFrom(const termios& settings) {
  termios raw = settings;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

bool ApplyRawMode() {
  const termios raw = RawFrom(terminal.saved);
  // Marked first, so that a signal from now on gives the saved settings back.
  terminal.raw_applied = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  termios now = {};
  if (tcsetattr(terminal.keys, TCSADRAIN, &raw) == 0 && tcgetattr(terminal.keys, &now) == 0 &&
      IsRaw(now)) {
    return true;
  }
  SetAttributes(terminal.saved);
  terminal.raw_applied = 0;
  return false;
}

// Raw again when it is not: taken for the first time, after a stop, or after someone
// else set the modes. True when someone else had the terminal meanwhile.
bool KeepRaw(bool& taken_from_others) {
  termios now = {};
  if (tcgetattr(terminal.keys, &now) != 0) return false;
  if (terminal.raw_applied != 0 && IsRaw(now)) return true;
  if (terminal.raw_applied != 0) taken_from_others = true;
  // What someone else left is what the run gives back; not raw, there is nothing for a
  // signal to give back while it is noted.
  terminal.raw_applied = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (!IsRaw(now) || !terminal.saved_valid) {
    terminal.saved = now;
    terminal.saved_valid = true;
  }
  return ApplyRawMode();
}

// The bytes that wait now were typed in the modes of the stop: where those turned a
// carriage return into a line feed, each line feed among them was Enter.
void NoteQueuedInModesGivenBack(const termios& given_back) {
  int queued = 0;
  const bool return_made_line_feed =
      (given_back.c_iflag & ICRNL) != 0 && (given_back.c_iflag & (INLCR | IGNCR)) == 0;
  if (!return_made_line_feed || ioctl(terminal.keys, FIONREAD, &queued) != 0) queued = 0;
  terminal.queued_in_modes_given_back = queued;
}

// A terminal full of output waits for room as long as wait_milliseconds says (-1: no
// limit); the closing bytes wait no more than a second, so that a terminal that nobody
// reads any more (an emulator that hangs) cannot keep an ending from its end.
constexpr int kClosingWaitMilliseconds = 1000;

void WriteAll(int descriptor, const char* bytes, std::size_t count, int wait_milliseconds = -1) {
  while (count > 0) {
    const ssize_t written = write(descriptor, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd ready = {descriptor, POLLOUT, 0};
        const int polled = poll(&ready, 1, wait_milliseconds);
        if (polled > 0 || (polled < 0 && errno == EINTR)) continue;
      }
      return;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

}  // namespace

bool TerminalPresent() {
  EnsureFound();
  return terminal.screen >= 0;
}

int KeyboardDescriptor() {
  EnsureFound();
  return terminal.keys;
}

bool TerminalInBackground() {
  EnsureFound();
  return EitherInBackground(terminal.own_group);
}

bool TerminalIsAnotherJobs() {
  return terminal.foreign;
}

TerminalSize GetTerminalSize() {
  winsize size{};
  if (!TerminalPresent() || ioctl(terminal.screen, TIOCGWINSZ, &size) != 0) return {0, 0};
  return {size.ws_row, size.ws_col};
}

TerminalHold HoldTerminal() {
  const sig_atomic_t signals_noted = terminal.signals_noted;
  if (terminal.hold_stands && signals_noted == terminal.signals_seen && terminal.given_back == 0) {
    return terminal.screen_fresh ? TerminalHold::TakenAgain : TerminalHold::Held;
  }
  terminal.hold_stands = false;
  if (!TerminalPresent() || terminal.foreign || terminal.given_back != 0 || !WaitForForeground()) {
    return TerminalHold::None;
  }
  bool taken_from_others = false;
  if (terminal.raw_wanted && terminal.keys >= 0 && !KeepRaw(taken_from_others)) {
    return TerminalHold::None;
  }
  const sig_atomic_t retakes = terminal.retakes;
  if (terminal.screen_held == 0 || taken_from_others || retakes != terminal.retakes_drawn) {
    terminal.screen_fresh = true;
  }
  terminal.retakes_drawn = retakes;
  NoteScreenHeld(true);
  terminal.hold_stands = true;
  terminal.signals_seen = signals_noted;
  return terminal.screen_fresh ? TerminalHold::TakenAgain : TerminalHold::Held;
}

void WriteTerminal(std::string_view bytes) {
  if (!TerminalPresent() || bytes.empty()) return;
  WriteAll(terminal.screen, bytes.data(), bytes.size());
  terminal.screen_fresh = false;
}

bool HoldKeysRaw() {
  terminal.raw_wanted = true;
  terminal.hold_stands = false;
  const bool held = HoldTerminal() != TerminalHold::None;
  // Answers come back on the keys' terminal: asked only where that is the screen's.
  if (!held || terminal.asked || terminal.raw_applied == 0 || terminal.keys != terminal.screen) {
    return false;
  }
  terminal.asked = true;
  return true;
}

void RestoreTerminal() {
  const int saved_errno = errno;
  // A stop that lands halfway would find the terminal still marked raw and take it back
  // raw once continued, after it was given back; the stop waits until the end instead.
  sigset_t stops;
  sigset_t previous;
  sigemptyset(&stops);
  for (const int stop : {SIGTSTP, SIGTTIN, SIGTTOU}) sigaddset(&stops, stop);
  sigprocmask(SIG_BLOCK, &stops, &previous);
  if (terminal.screen_held != 0) {
    const sig_atomic_t current = terminal.restore_current;
    WriteAll(terminal.screen, terminal.restore[current], terminal.restore_length[current].load(),
             kClosingWaitMilliseconds);
    // Once is enough: a second way out must not move the cursor on again. The next
    // flush sets new bytes.
    terminal.restore_length[current].store(0);
  }
  if (terminal.raw_applied != 0) SetAttributes(terminal.saved);
  terminal.raw_applied = 0;
  NoteScreenHeld(false);
  terminal.given_back = 1;
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  errno = saved_errno;
}

void SetTerminalRestoreBytes(std::string_view bytes) {
  const sig_atomic_t next = 1 - terminal.restore_current;
  const std::size_t length = bytes.size() < kRestoreCapacity ? bytes.size() : kRestoreCapacity;
  std::memcpy(terminal.restore[next], bytes.data(), length);
  terminal.restore_length[next].store(length);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  terminal.restore_current = next;
}

void NoteTerminalEvent() {
  terminal.signals_noted = terminal.signals_noted + 1;
  if (terminal.event_pipe[1] < 0) return;
  const int saved_errno = errno;
  const char event = 1;
  if (write(terminal.event_pipe[1], &event, 1) < 0) {
    // A full pipe already holds an event to serve.
  }
  errno = saved_errno;
}

void NoteTerminalContinued() {
  terminal.continues = terminal.continues + 1;
  NoteTerminalStopEnded();
}

void NoteTerminalStopEnded() {
  terminal.given_back = 0;
  NoteTerminalEvent();
}

TerminalHeld TerminalHeldNow() {
  const sig_atomic_t current = terminal.restore_current;
  return {terminal.raw_applied != 0, terminal.screen_held != 0,
          terminal.restore_length[current].load()};
}

// Raw again before anything else runs: no key typed from now on is a signal, and no
// byte is drawn in the modes that the stop gave back. The closing bytes stay armed, and
// the next draw is afresh.
void TakeTerminalBackAfterStop(const TerminalHeld& before) {
  const int saved_errno = errno;
  NoteTerminalStopEnded();
  if ((before.raw || before.screen) && !EitherInBackground(getpgrp())) {
    termios now = {};
    if (before.raw && tcgetattr(terminal.keys, &now) == 0) {
      // What the shell left meanwhile is what the run gives back.
      if (!IsRaw(now)) terminal.saved = now;
      SetAttributes(RawFrom(terminal.saved));
      terminal.raw_applied = 1;
      NoteQueuedInModesGivenBack(now);
    }
    terminal.restore_length[terminal.restore_current].store(before.restore_length);
    NoteScreenHeld(before.screen);
    terminal.retakes = terminal.retakes + 1;
  }
  errno = saved_errno;
}

void NoteKeysRead() {
  terminal.hold_stands = false;
}

int TerminalEventDescriptor() {
  EnsureFound();
  return terminal.event_pipe[0];
}

bool NoteKeyTypedAsSignal(int signal_number) {
  constexpr std::uint8_t kCtrlC = 3;
  constexpr std::uint8_t kCtrlBackslash = 28;
  const sig_atomic_t typed = terminal.signal_keys_typed;
  if (!terminal.raw_wanted || !terminal.keys_signal || terminal.given_back != 0 ||
      terminal.foreign || typed - terminal.signal_keys_taken == kSignalKeysKept) {
    return false;
  }
  terminal.signal_keys[typed % kSignalKeysKept] =
      signal_number == SIGQUIT ? kCtrlBackslash : kCtrlC;
  terminal.signal_keys_typed = typed + 1;
  NoteTerminalEvent();
  return true;
}

bool KeyTypedAsSignalWaiting() {
  return terminal.signal_keys_typed != terminal.signal_keys_taken;
}

std::size_t TakeKeysTypedAsSignals(std::uint8_t* room, std::size_t size) {
  std::size_t count = 0;
  while (count < size && KeyTypedAsSignalWaiting()) {
    const sig_atomic_t taken = terminal.signal_keys_taken;
    room[count++] = static_cast<std::uint8_t>(terminal.signal_keys[taken % kSignalKeysKept]);
    terminal.signal_keys_taken = taken + 1;
  }
  return count;
}

void DiscardKeysTypedAsSignals() {
  terminal.signal_keys_taken = terminal.signal_keys_typed;
}

void RestoreTypedKeys(std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count && terminal.queued_in_modes_given_back > 0; ++i) {
    if (bytes[i] == '\n') bytes[i] = '\r';
    terminal.queued_in_modes_given_back = terminal.queued_in_modes_given_back - 1;
  }
}

bool TakeTerminalEvents() {
  if (TerminalEventDescriptor() < 0) return false;
  bool taken = false;
  char drained[64];
  while (read(terminal.event_pipe[0], drained, sizeof drained) > 0) taken = true;
  return taken;
}
