// Ways to run the built program from a test: with redirected standard streams, on a
// pseudo-terminal of our own, or in a private tmux server whose screen can be read.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/terminal_emulator.hpp"

// A whole file as it is stored, a text's lines without their line feeds, and a row
// without its trailing blanks.
std::string ReadFile(const std::string& path);
std::vector<std::string> SplitRows(const std::string& text);
std::string TrimRight(std::string row);

// In a forked child: the program in the child's place, with TERM=dumb for its whole
// environment, so that nothing outside the test decides how it runs.
[[noreturn]] void ExecProgramWithDumbTerminal();

struct RedirectedRun {
  std::string output;  // everything the program wrote to standard output
  int exit_code;       // -1 when it did not exit normally
};

// Standard input from a file holding input, standard output to a file. The program
// runs in a session of its own, so it finds no terminal.
RedirectedRun RunRedirected(const std::string& input);

// The program on a pseudo-terminal of rows x columns.
struct PtyRun {
  pid_t pid = -1;
  int master = -1;
  std::string output;  // what the program has sent to the terminal so far
};

// environment: variables set for the program over TERM=xterm-256color, and none of
// those by which a terminal's kind is told.
using Environment = std::vector<std::pair<std::string, std::string>>;
PtyRun StartOnPty(int rows, int columns, const Environment& environment = {});
void SendToPty(PtyRun& run, const std::string& bytes);
// Reads until the output holds text (true) or the wait runs out (false).
bool ReadPtyUntil(PtyRun& run, const std::string& text,
                  std::chrono::milliseconds wait = std::chrono::seconds(10));
// Reads whatever comes until nothing more arrives for quiet; returns the bytes read.
std::string ReadPtyQuiet(PtyRun& run, std::chrono::milliseconds quiet);
// Waits for the exit, reading the rest of the output; the exit code, or -1. modes, when
// given, receives the terminal's modes as the program left them.
int FinishPty(PtyRun& run, struct rusage* usage = nullptr, struct termios* modes = nullptr);

// A private tmux server running the program in an 80 x 25 window.
class TmuxRun {
 public:
  TmuxRun();
  ~TmuxRun();
  TmuxRun(const TmuxRun&) = delete;
  TmuxRun& operator=(const TmuxRun&) = delete;

  // tmux key names or literal text (send-keys -l).
  void Keys(const std::vector<std::string>& keys);
  void Literal(const std::string& text);
  // The 25 rows, plain, or with colour sequences (capture-pane -e).
  std::vector<std::string> Rows();
  std::vector<std::string> ColouredRows();
  // The screen with its colours, read into the test terminal.
  Emulator Shown();
  // Waits until a row satisfies the test; false when it never does.
  bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& test,
               std::chrono::milliseconds wait = std::chrono::seconds(10));
  bool WaitForText(const std::string& text);
  // The cursor as (column, row), both from 1.
  std::pair<int, int> Cursor();
  // The program's exit code once it has ended, -1 while it runs.
  int ExitCode();
  // Bytes as the terminal would send them, given in hexadecimal (send-keys -H).
  void Bytes(const std::string& bytes);

 private:
  std::string Tmux(const std::string& arguments);
  std::string socket_;
  std::string script_;
};
