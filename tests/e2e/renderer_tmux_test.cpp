// The renderer's bytes played on a real terminal emulator, tmux: a pane shows what a
// pipe brings it, and after every flush its captured screen (text, colours, cursor)
// must come to agree with the display memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "console/screen_output.hpp"
#include "tests/support/display_agreement.hpp"
#include "tests/support/shown_texts.hpp"
#include "tests/support/terminal_emulator.hpp"
#include "vt/terminal_renderer.hpp"

namespace {

std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  pclose(pipe);
  return output;
}

class TmuxPane : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunCommand("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    directory_ = "/tmp/zephorin_tmux_" + std::to_string(getpid());
    mkdir(directory_.c_str(), 0700);
    fifo_ = directory_ + "/screen";
    socket_ = "zephorin_" + std::to_string(getpid());
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
  }
  void TearDown() override {
    TakeNoteOfScreen();  // the real console status again
    if (socket_.empty()) return;
    if (writer_ >= 0) close(writer_);
    RunCommand(Tmux("kill-server") + " 2>/dev/null");
    unlink(fifo_.c_str());
    rmdir(directory_.c_str());
  }

  std::string Tmux(const std::string& arguments) const {
    return "tmux -L " + socket_ + " -f /dev/null " + arguments;
  }

  void Open(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    RunCommand(Tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
                    " \"stty raw -echo; cat " + fifo_ + "; sleep 600\""));
    RunCommand(Tmux("set-option -g status off"));
    writer_ = open(fifo_.c_str(), O_WRONLY);
    ASSERT_GE(writer_, 0);
  }

  void Send(const std::string& bytes) {
    ASSERT_EQ(write(writer_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // What the pane shows, read back into an emulated terminal of its size.
  Emulator Capture() {
    Emulator shown = MakeEmulator(rows_, columns_);
    const std::string screen = RunCommand(Tmux("capture-pane -p -e -N"));
    std::size_t start = 0;
    for (int row = 1; row <= rows_ && start < screen.size(); ++row) {
      const std::size_t end = screen.find('\n', start);
      Feed(shown, "\x1b[" + std::to_string(row) + "H" + screen.substr(start, end - start));
      start = end == std::string::npos ? screen.size() : end + 1;
    }
    shown.errors.clear();  // a full row leaves a wrap pending before the next row's move
    int x = 0;
    int y = 0;
    int visible = 0;
    std::sscanf(RunCommand(Tmux("display -p '#{cursor_x} #{cursor_y} #{cursor_flag}'")).c_str(),
                "%d %d %d", &x, &y, &visible);
    shown.column = std::min(x + 1, columns_);  // tmux counts a pending wrap one further
    shown.row = y + 1;
    shown.cursor_visible = visible == 1;
    return shown;
  }

  void Flush() {
    std::string bytes;
    RenderDisplay(Display(), bytes);
    Send(bytes);
  }

  // Waits until the pane agrees with the display memory shown from model row top;
  // what still disagrees once the wait is over, or nothing.
  std::string AwaitAgreement(int top) {
    std::string problem;
    for (int attempt = 0; attempt < 60; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      problem = DisplayDisagreement(Capture(), Display(), true, top);
      if (problem.empty()) break;
    }
    return problem;
  }

  // Flushes into the pane and waits until it agrees with the display memory.
  void FlushAndExpectAgreement(const std::string& context) {
    Flush();
    const std::string problem = AwaitAgreement(1);
    if (!problem.empty()) ADD_FAILURE() << context << ": " << problem;
  }

  std::string directory_;
  std::string fifo_;
  std::string socket_;
  int writer_ = -1;
  int rows_ = 0;
  int columns_ = 0;
};

void Type(const std::string& text) {
  for (const char c : text) WriteCharacter(static_cast<std::uint8_t>(c));
}

TEST_F(TmuxPane, DialogueEditingScrollingAndWrapping) {
  Open(25, 80);
  TakeNoteOfScreen({80, 25}, {true, true});
  ClearScreen();
  ResetRenderer({25, 80, true, ReadTerminalCapabilities("tmux-256color")});
  Send("old text that the clear must remove\r\n\x1b[41mred\x1b[0m");
  for (int i = 0; i < 5; ++i) PrintText("", ItemEnd::EndOfLine);
  SetForeground(14);
  PrintText(kTitle, ItemEnd::EndOfLine);
  SetForeground(7);
  PrintText(kEntryHeading, ItemEnd::EndOfLine);
  SetForeground(14);
  Type(std::string(kDegreesPrompt));
  ShowCursor(CursorShape::Normal);
  FlushAndExpectAgreement("first screen");

  SetEntryEcho(true);
  std::string entry = "0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUV";
  Type(entry);  // past the end of the row
  ShowCursor(CursorShape::Normal);
  FlushAndExpectAgreement("entry wrapped onto the next row");
  for (int i = 0; i < 3; ++i) {
    entry.insert(entry.begin() + 2 * i, static_cast<char>(0xB3 + i));
    SetCursorPosition(8, 23 + 2 * i);
    Type(entry.substr(static_cast<std::size_t>(2 * i)));
    SetCursorPosition(8, 24 + 2 * i);
    ShowCursor(CursorShape::Insert);
    FlushAndExpectAgreement("insertion " + std::to_string(i));
  }
  entry.erase(entry.begin() + 1);
  SetCursorPosition(8, 24);
  Type(entry.substr(1) + " ");
  SetCursorPosition(8, 24);
  ShowCursor(CursorShape::Normal);
  FlushAndExpectAgreement("deletion");
  SetEntryEcho(false);

  SetForeground(30);  // blinking yellow
  for (int row = 0; row < 20; ++row) {
    PrintText("scrolled " + std::to_string(row), ItemEnd::EndOfLine);
  }
  ShowKeyLabels(true);
  ShowCursor(CursorShape::Normal);
  FlushAndExpectAgreement("scrolled with the label row shown");
  LineBreak();
  PrintText(std::string(80, '#'), ItemEnd::Semicolon);
  ShowCursor(CursorShape::Normal);
  FlushAndExpectAgreement("last text row full, wrap pending");
  WriteCharacter('!');
  HideCursor();
  FlushAndExpectAgreement("wrapped with a scroll, cursor hidden");
  ClearScreen();
  ShowCursor(CursorShape::Normal);
  FlushAndExpectAgreement("cleared with the labels drawn again");
}

TEST_F(TmuxPane, ShortTerminalShowsTheBottomRows) {
  Open(12, 70);
  TakeNoteOfScreen({40, 25}, {true, true});
  ClearScreen();
  ResetRenderer({12, 70, true, ReadTerminalCapabilities("tmux-256color")});
  for (int row = 1; row <= 30; ++row) {
    PrintText("row " + std::to_string(row), ItemEnd::EndOfLine);
    if (row % 7 == 0) {
      ShowCursor(CursorShape::Normal);
      Flush();
    }
  }
  ShowCursor(CursorShape::Normal);
  Flush();
  // The model's bottom rows, the label row last: model rows 14 to 25.
  EXPECT_EQ(AwaitAgreement(14), "");
}

}  // namespace
