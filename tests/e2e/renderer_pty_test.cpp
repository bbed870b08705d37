// The renderer on a real pseudo-terminal: a child process with the pty as its
// controlling terminal runs screen operations and flushes; the parent reads what
// reaches the terminal, plays it on an emulated terminal, and compares it with the
// child's display memory after every flush. Raw mode, a resize and the restore at the
// end are checked on the same terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "console/screen_output.hpp"
#include "display/glyphs.hpp"
#include "platform/posix/terminal_events.hpp"
#include "platform/screen.hpp"
#include "platform/terminal.hpp"
#include "tests/support/display_agreement.hpp"
#include "tests/support/shown_texts.hpp"
#include "tests/support/terminal_emulator.hpp"

namespace {

bool ReadExactly(int descriptor, void* buffer, std::size_t count) {
  auto* bytes = static_cast<char*>(buffer);
  while (count > 0) {
    pollfd waiting = {descriptor, POLLIN, 0};
    if (poll(&waiting, 1, 10000) <= 0) return false;
    const ssize_t got = read(descriptor, bytes, count);
    if (got <= 0) return false;
    bytes += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

// What the terminal received until it has been quiet for a while.
std::string DrainTerminal(int master) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    pollfd waiting = {master, POLLIN, 0};
    if (poll(&waiting, 1, 300) <= 0) return bytes;
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

std::string Disagreement(const Emulator& terminal, const DisplayMemory& display) {
  if (!terminal.errors.empty()) return "terminal errors: " + terminal.errors;
  return DisplayDisagreement(terminal, display, true, 1);
}

struct Child {
  pid_t pid;
  int master;
  int report;   // the child's display memory after each step
  int control;  // a byte from the parent lets the child take its next step
};

void Report(int descriptor) {
  const DisplayMemory& display = Display();
  if (write(descriptor, &display, sizeof display) != static_cast<ssize_t>(sizeof display)) {
    _exit(3);
  }
}

void WaitForParent(int descriptor) {
  char go = 0;
  ssize_t got = -1;
  do {
    got = read(descriptor, &go, 1);
  } while (got < 0 && errno == EINTR);  // a resize may come while the child waits
  if (got != 1) _exit(4);
}

// Runs each step in a child on a new pty of the given size; after each step the child
// flushes and reports its display memory, then waits for the parent.
Child StartChild(int rows, int columns, const std::vector<std::function<void()>>& steps) {
  int report[2];
  int control[2];
  EXPECT_EQ(pipe(report), 0);
  EXPECT_EQ(pipe(control), 0);
  winsize size = {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    close(report[0]);
    close(control[1]);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("TERM", "xterm", 1);
    for (const auto& step : steps) {
      step();
      FlushDisplay();
      Report(report[1]);
      WaitForParent(control[0]);
    }
    _exit(0);
  }
  close(report[1]);
  close(control[0]);
  return {pid, master, report[0], control[1]};
}

void LetChildGoOn(const Child& child) {
  const char go = 1;
  ASSERT_EQ(write(child.control, &go, 1), 1);
}

void CloseChild(const Child& child) {
  close(child.master);
  close(child.report);
  close(child.control);
}

int FinishChild(const Child& child) {
  LetChildGoOn(child);
  int status = 0;
  waitpid(child.pid, &status, 0);
  CloseChild(child);
  return status;
}

// The child's display memory after its next step, with what reached the terminal by then.
bool ReadStep(const Child& child, DisplayMemory& display, Emulator& terminal) {
  if (!ReadExactly(child.report, &display, sizeof display)) return false;
  Feed(terminal, DrainTerminal(child.master));
  return true;
}

void Print(CountedText text, ItemEnd end = ItemEnd::Semicolon) {
  PrintText(text, end);
}

// In the child: waits for the event its signal handler notes, and serves it outside
// the handler.
void ServeTheTerminalEvent() {
  pollfd event = {TerminalEventDescriptor(), POLLIN, 0};
  int ready = -1;
  do {
    ready = poll(&event, 1, 10000);
  } while (ready < 0 && errno == EINTR);
  if (ready != 1 || !TakeTerminalEvents()) _exit(6);
  RedrawDisplay();
}

TEST(RendererOnPty, ShowsTheDisplayMemoryAfterEveryFlushInRawModeAndAfterAResize) {
  const std::vector<std::function<void()>> steps = {
      [] {
        TakeNoteOfScreen();
        ClearScreen();
        SetForeground(14);
        for (int i = 0; i < 5; ++i) Print("", ItemEnd::EndOfLine);
        Print(kTitle, ItemEnd::EndOfLine);
      },
      [] {
        EnterRawMode();
        SetForeground(7);
        Print(kDegreesPrompt);
        SetEntryEcho(true);
        for (const char c : std::string("12\x01\xB3\xE1"))
          WriteCharacter(static_cast<std::uint8_t>(c));
        SetEntryEcho(false);
        ShowCursor(CursorShape::Insert);
      },
      [] {
        for (int row = 0; row < 30; ++row) {
          SetForeground(row % 32);
          Print("scrolling line " + std::to_string(row), ItemEnd::EndOfLine);
        }
        ShowKeyLabels(true);
        ShowCursor(CursorShape::Normal);
      },
      [] {
        // Wait for the resize the parent makes, and serve it outside the handler.
        struct sigaction action = {};
        action.sa_handler = [](int) { NoteTerminalEvent(); };
        sigaction(SIGWINCH, &action, nullptr);
      },
      [] {
        ServeTheTerminalEvent();
        Print("after the resize", ItemEnd::EndOfLine);
      },
      [] {
        LineBreak();
        FlushDisplay();
        RestoreTerminal();
      },
  };
  const Child child = StartChild(25, 80, steps);
  Emulator terminal = MakeEmulator(25, 80);
  DisplayMemory display = {};
  const auto check_step = [&](const std::string& name) {
    ASSERT_TRUE(ReadStep(child, display, terminal)) << name;
    EXPECT_EQ(Disagreement(terminal, display), "") << name;
  };
  check_step("first screen");
  EXPECT_EQ(display.columns, 80);
  EXPECT_EQ(display.rows, 25);
  LetChildGoOn(child);
  check_step("entry echo");
  termios settings = {};
  ASSERT_EQ(tcgetattr(child.master, &settings), 0);
  EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(settings.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(settings.c_oflag & OPOST, 0u);
  EXPECT_EQ(settings.c_cc[VMIN], 1);
  EXPECT_EQ(settings.c_cc[VTIME], 0);
  EXPECT_EQ(terminal.cursor_style, 1);
  LetChildGoOn(child);
  check_step("scrolled");
  LetChildGoOn(child);
  check_step("handler installed");
  // The resize: the terminal keeps its 80x25 model and redraws on a larger screen.
  winsize size = {};
  size.ws_row = 30;
  size.ws_col = 100;
  ASSERT_EQ(ioctl(child.master, TIOCSWINSZ, &size), 0);
  terminal = MakeEmulator(30, 100);
  LetChildGoOn(child);
  check_step("after the resize");
  EXPECT_EQ(display.columns, 80);
  LetChildGoOn(child);
  ASSERT_TRUE(ReadStep(child, display, terminal));
  EXPECT_EQ(terminal.errors, "");
  // Given back: cooked mode, cursor shown in the entry's shape, keypad mode off, colours
  // and region reset,
  // the cursor at the start of the line below the last one written.
  ASSERT_EQ(tcgetattr(child.master, &settings), 0);
  EXPECT_NE(settings.c_lflag & ICANON, 0u);
  EXPECT_NE(settings.c_lflag & ECHO, 0u);
  EXPECT_TRUE(terminal.cursor_visible);
  EXPECT_EQ(terminal.cursor_style, 0);  // none reported: the shape the user configured
  EXPECT_FALSE(terminal.keypad_application);
  EXPECT_EQ(terminal.pen.foreground, 39);
  EXPECT_EQ(terminal.region_bottom, 30);
  EXPECT_EQ(terminal.row, display.cursor_row);
  EXPECT_EQ(terminal.column, 1);
  const int status = FinishChild(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(RendererOnPty, NarrowTerminalGetsTheFortyColumnModel) {
  const std::vector<std::function<void()>> steps = {[] {
    TakeNoteOfScreen();
    ClearScreen();
    Print(std::string(45, 'n'), ItemEnd::EndOfLine);  // wraps at 40
    ShowCursor(CursorShape::Normal);
  }};
  const Child child = StartChild(25, 79, steps);
  Emulator terminal = MakeEmulator(25, 79);
  DisplayMemory display = {};
  ASSERT_TRUE(ReadStep(child, display, terminal));
  EXPECT_EQ(display.columns, 40);
  EXPECT_EQ(Disagreement(terminal, display), "");
  EXPECT_EQ(EmulatedRowText(terminal, 2).substr(0, 6), "nnnnn ");
  const int status = FinishChild(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(RendererOnPty, SignalHandlerGivesTheTerminalBack) {
  const std::vector<std::function<void()>> steps = {[] {
    struct sigaction action = {};
    action.sa_handler = [](int) {
      RestoreTerminal();
      _exit(0);
    };
    sigaction(SIGTERM, &action, nullptr);
    TakeNoteOfScreen();
    EnterRawMode();
    ClearScreen();
    SetForeground(30);
    PrintText("blinking yellow", ItemEnd::Semicolon);
    HideCursor();
  }};
  const Child child = StartChild(25, 80, steps);
  Emulator terminal = MakeEmulator(25, 80);
  DisplayMemory display = {};
  ASSERT_TRUE(ReadStep(child, display, terminal));
  EXPECT_FALSE(terminal.cursor_visible);
  EXPECT_TRUE(terminal.pen.blink);
  kill(child.pid, SIGTERM);
  int status = 0;
  waitpid(child.pid, &status, 0);
  Feed(terminal, DrainTerminal(child.master));
  EXPECT_EQ(terminal.errors, "");
  EXPECT_TRUE(terminal.cursor_visible);
  EXPECT_FALSE(terminal.pen.blink);
  EXPECT_EQ(terminal.pen.foreground, 39);
  EXPECT_EQ(terminal.region_bottom, 25);
  EXPECT_EQ(terminal.row, 2);
  EXPECT_EQ(terminal.column, 1);
  EXPECT_EQ(EmulatedRowText(terminal, 1).substr(0, 15), "blinking yellow");
  termios settings = {};
  ASSERT_EQ(tcgetattr(child.master, &settings), 0);
  EXPECT_NE(settings.c_lflag & ICANON, 0u);
  EXPECT_NE(settings.c_lflag & ISIG, 0u);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  CloseChild(child);
}

// After a stop the shell has had the terminal: on continue the child is in raw mode
// again and the screen is drawn afresh.
TEST(RendererOnPty, ContinueAfterAStopRedrawsInRawMode) {
  const std::vector<std::function<void()>> steps = {
      [] {
        struct sigaction action = {};
        action.sa_handler = [](int) { NoteTerminalEvent(); };
        sigaction(SIGCONT, &action, nullptr);
        TakeNoteOfScreen();
        EnterRawMode();
        ClearScreen();
        SetForeground(14);
        PrintText("before the stop", ItemEnd::EndOfLine);
        ShowCursor(CursorShape::Insert);
      },
      ServeTheTerminalEvent,
  };
  const Child child = StartChild(25, 80, steps);
  Emulator terminal = MakeEmulator(25, 80);
  DisplayMemory display = {};
  ASSERT_TRUE(ReadStep(child, display, terminal));
  EXPECT_EQ(Disagreement(terminal, display), "");
  kill(child.pid, SIGSTOP);
  int status = 0;
  ASSERT_EQ(waitpid(child.pid, &status, WUNTRACED), child.pid);
  ASSERT_TRUE(WIFSTOPPED(status));
  // Meanwhile the shell puts the terminal back to cooked mode and writes its own text.
  termios settings = {};
  ASSERT_EQ(tcgetattr(child.master, &settings), 0);
  settings.c_lflag |= ICANON | ECHO | ISIG;
  ASSERT_EQ(tcsetattr(child.master, TCSANOW, &settings), 0);
  Feed(terminal, "\x1b[0m\x1b[r\x1b[10;1Hshell prompt $ \x1b[?25h\x1b[0 q");
  LetChildGoOn(child);
  kill(child.pid, SIGCONT);
  ASSERT_TRUE(ReadStep(child, display, terminal));
  EXPECT_EQ(Disagreement(terminal, display), "");
  EXPECT_EQ(terminal.cursor_style, 1);
  ASSERT_EQ(tcgetattr(child.master, &settings), 0);
  EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
  status = FinishChild(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
