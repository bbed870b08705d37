#include "platform/keyboard.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "platform/posix/terminal_events.hpp"
#include "platform/screen.hpp"
#include "platform/streams.hpp"
#include "platform/terminal.hpp"
#include "vt/key_bytes.hpp"
#include "vt/key_decoder.hpp"
#include "vt/terminal_capabilities.hpp"
#include "vt/terminal_query.hpp"
#include "vt/terminal_renderer.hpp"
#include "vt/vt_screen.hpp"
#include "vt/vt_terminal.hpp"

namespace {

struct KeyboardState {
  KeyBytes pending;  // read from the terminal, not decoded yet
  bool input_ended = false;
};
KeyboardState keyboard;

// Waits until the descriptor can be read or the wait runs out (-1: no limit). Terminal
// events that arrive meanwhile are acted on at once: the terminal held again and drawn
// afresh.
bool WaitForInput(int descriptor, int timeout_milliseconds) {
  for (;;) {
    pollfd watched[2] = {{descriptor, POLLIN, 0}, {TerminalEventDescriptor(), POLLIN, 0}};
    const nfds_t count = watched[1].fd >= 0 ? 2 : 1;
    const int ready = poll(watched, count, timeout_milliseconds);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return true;  // the read that follows reports what is wrong
    }
    if (ready == 0) return false;
    if (count == 2 && watched[1].revents != 0 && TakeTerminalEvents()) RedrawDisplay();
    if (watched[0].revents != 0 || KeyTypedAsSignalWaiting()) return true;
  }
}

// Keys are waited for and read only while the run holds its terminal, raw: a job in
// the background waits in the hold, and no key meant for the shell wakes it.
void FlushAndHold() {
  FlushStandardOutput();
  FlushDisplay();
  HoldTerminal();
}

// Appends what the terminal has sent. The descriptor does not block, so a read is
// never left waiting in modes that a stop gave back; it comes after the terminal is
// held, raw. A read refused because another job has the terminal now is waited out in
// the hold; a hung-up terminal reads as the end of input. Whoever waited drew first.
void ReadPending() {
  for (;;) {
    HoldTerminal();
    const std::span<std::uint8_t> room = KeyBytesRoom(keyboard.pending);
    if (const std::size_t breaks = TakeKeysTypedAsSignals(room.data(), room.size())) {
      AddedKeyBytes(keyboard.pending, breaks);
      return;
    }
    const ssize_t got = read(KeyboardDescriptor(), room.data(), room.size());
    NoteKeysRead();
    if (got > 0) {
      RestoreTypedKeys(room.data(), static_cast<std::size_t>(got));
      AddedKeyBytes(keyboard.pending, static_cast<std::size_t>(got));
      return;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
      if (errno == EAGAIN) WaitForInput(KeyboardDescriptor(), -1);
      continue;
    }
    // Refused while another job has the terminal: the hold waits for it again.
    if (got < 0 && errno == EIO && TerminalInBackground() && HoldTerminal() != TerminalHold::None) {
      continue;
    }
    keyboard.input_ended = true;
    return;
  }
}

const KeyEncoding& TerminalKeyEncoding() {
  static const KeyEncoding encoding = {TerminalUsesUtf8(),
                                       !CurrentTerminalCapabilities().place_cursor,
                                       CurrentTerminalCapabilities().keys};
  return encoding;
}

// The answers alone are waited for: nothing is drawn yet, and the display may still hold
// what the first clear wipes (the NO87 text), so a terminal event that comes meanwhile (a
// resize, a continue) is served by the first wait for a key. True also when poll fails:
// the read that follows tells.
bool WaitForAnswer(int timeout_milliseconds) {
  pollfd watched = {KeyboardDescriptor(), POLLIN, 0};
  return poll(&watched, 1, timeout_milliseconds) != 0;
}

// Asks the terminal, raw and held, for its cursor shape and colour, so that the end gives
// them back; waits one round trip, and no longer than a short bound for a terminal that
// answers nothing. Keys typed meanwhile stay for the line editor.
void AskTerminalCursor() {
  const std::string question = TerminalQuestion(DrawnTerminalCapabilities());
  if (question.empty()) return;
  WriteTerminal(question);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(kQueryAnswerMilliseconds);
  TerminalAnswers answers;
  while (!answers.complete && !keyboard.input_ended) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || !WaitForAnswer(static_cast<int>(left))) break;
    const std::span<std::uint8_t> room = KeyBytesRoom(keyboard.pending);
    const ssize_t got = read(KeyboardDescriptor(), room.data(), room.size());
    NoteKeysRead();
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) break;
    if (got > 0) AddedKeyBytes(keyboard.pending, static_cast<std::size_t>(got));
    TakeTerminalAnswers(answers, keyboard.pending);
  }
  NoteTerminalAnswers(answers);
}

}  // namespace

Key ReadTerminalKey() {
  // No key can come from another job's terminal: the wait of an ending's report ends.
  if (TerminalIsAnotherJobs()) return {KeyName::EndOfInput, 0};
  for (;;) {
    if (const std::optional<Key> key = TakeKey(keyboard.pending, TerminalKeyEncoding())) {
      return *key;
    }
    if (keyboard.pending.count > 0) {
      // Perhaps the start of a sequence: its rest comes at once, a lone Esc has none.
      FlushAndHold();
      if (WaitForInput(KeyboardDescriptor(), kSequenceWaitMilliseconds)) {
        ReadPending();
      } else {
        keyboard.pending.timed_out = true;
      }
      if (keyboard.input_ended) keyboard.pending.timed_out = true;
      continue;
    }
    if (keyboard.input_ended) return {KeyName::EndOfInput, 0};
    FlushAndHold();
    WaitForInput(KeyboardDescriptor(), -1);
    ReadPending();
  }
}

// Only with a terminal are there events to serve meanwhile.
void WaitForRedirectedInput() {
  if (TerminalPresent()) WaitForInput(STDIN_FILENO, -1);
}

// The seam's terminal.hpp has it, but on POSIX it is the keyboard's: the first raw hold
// asks the terminal about its cursor, and the answers are read with the keys.
void EnterRawMode() {
  if (HoldKeysRaw()) AskTerminalCursor();
}

bool TerminalKeyWaiting() {
  if (keyboard.pending.count > 0) return true;
  pollfd watched = {KeyboardDescriptor(), POLLIN, 0};
  while (poll(&watched, 1, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return watched.revents != 0;
}

void DiscardTerminalTypeAhead() {
  // The keys waiting then are the shell's.
  if (!TerminalInBackground()) tcflush(KeyboardDescriptor(), TCIFLUSH);
  DiscardKeyBytes(keyboard.pending);
  DiscardKeysTypedAsSignals();
}
