/*
 * Runs one program in three settings and hands back what it printed and how it ended: with files
 * as standard input and output, on a pseudo-terminal, and in a detached tmux session whose screen
 * is queried. A pseudo-terminal run begins with StartOnPty, gathers its output in the PtyRun
 * through the reading functions, and ends with FinishPty, which reaps the child and closes the
 * terminal. A TmuxRun keeps a tmux server from constructor to destructor and does its work through
 * tmux command lines run by a shell. An exit code of -1 means that no normal exit was seen.
 */
#include "program_runs.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// Started in the background of a script, the tests would pass SIGINT and SIGQUIT on
// ignored to every program they start, and the program leaves an ignored signal so; the
// tests send both and look for the ends they bring.
[[maybe_unused]] const bool kEndingSignalsAtTheirDefaults = [] {
  signal(SIGINT, SIG_DFL);
  signal(SIGQUIT, SIG_DFL);
  return true;
}();

// The process id keeps test processes running side by side apart; the same name within one process
// gives the same path again. With TMPDIR unset and process id 42, "input" becomes
// /tmp/zephorin_e2e_42_input.
std::string TemporaryPath(const std::string& name) {
  const char* directory = std::getenv("TMPDIR");
  return std::string(directory != nullptr ? directory : "/tmp") + "/zephorin_e2e_" +
         std::to_string(getpid()) + "_" + name;
}

void WriteFile(const std::string& path, const std::string& contents) {
  std::ofstream file(path, std::ios::binary);
  file << contents;
}

// A process ended by a signal has no exit code; -1 cannot be mistaken for one, since those run
// from 0 to 255.
int ExitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a shell command line and gives its standard output.
std::string Capture(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen failed: " + command);
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  // Waits for the command to finish. Its status is dropped, so a failing command shows only in
  // what it printed.
  pclose(pipe);
  return output;
}

}  // namespace

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

// A closing newline adds no row: "a\nb\n" gives two rows, "a\n\nb" three, and empty text none.
std::vector<std::string> SplitRows(const std::string& text) {
  std::vector<std::string> rows;
  std::stringstream stream(text);
  std::string row;
  while (std::getline(stream, row)) rows.push_back(row);
  return rows;
}

std::string TrimRight(std::string row) {
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

// Replaces the calling process and never returns, so it belongs in a forked child. TERM is the
// whole environment the program gets.
void ExecProgramWithDumbTerminal() {
  char program[] = ZEPHORIN_BINARY;
  char term[] = "TERM=dumb";
  char* argv[] = {program, nullptr};
  char* envp[] = {term, nullptr};
  execve(program, argv, envp);
  _exit(127);
}

RedirectedRun RunRedirected(const std::string& input) {
  const std::string input_path = TemporaryPath("input");
  const std::string output_path = TemporaryPath("output");
  WriteFile(input_path, input);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no controlling terminal: the program must not draw on the tester's
    const int in = open(input_path.c_str(), O_RDONLY);
    const int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0) _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    execl(ZEPHORIN_BINARY, ZEPHORIN_BINARY, static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit leaves alone the exit handlers and unflushed stdio
    // buffers the child copied from the test process.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // The output is complete only after waitpid, and has to be read before the file is unlinked.
  RedirectedRun run{ReadFile(output_path), ExitCodeOf(status)};
  unlink(input_path.c_str());
  unlink(output_path.c_str());
  return run;
}

PtyRun StartOnPty(int rows, int columns, const Environment& environment) {
  PtyRun run;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  run.pid = forkpty(&run.master, nullptr, nullptr, &size);
  if (run.pid < 0) throw std::runtime_error("forkpty failed");
  if (run.pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    // The variables that tell emulators and multiplexers apart: none comes from the
    // terminal the tests run in, nor the NO_COLOR of whoever runs them.
    for (const char* name : {"TMUX", "STY", "VTE_VERSION", "KITTY_WINDOW_ID", "MLTERM",
                             "ALACRITTY_WINDOW_ID", "NO_COLOR"}) {
      unsetenv(name);
    }
    // Set last, so a test can override TERM or bring back a variable removed above.
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    execl(ZEPHORIN_BINARY, ZEPHORIN_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  return run;
}

// A write may take only part of the bytes, so the loop goes on from what was sent. An error other
// than EINTR drops the rest without telling the caller.
void SendToPty(PtyRun& run, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t written = write(run.master, bytes.data() + sent, bytes.size() - sent);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    sent += static_cast<std::size_t>(written);
  }
}

namespace {

// One read of what is there within wait; false at the end of the output.
bool ReadPtyOnce(PtyRun& run, std::chrono::milliseconds wait, std::string& into) {
  pollfd watched{run.master, POLLIN, 0};
  const int ready = poll(&watched, 1, static_cast<int>(wait.count()));
  // A timeout or an interrupting signal also gives true, with nothing appended: true means only
  // that the output has not ended.
  if (ready <= 0) return ready == 0 || errno == EINTR;
  char buffer[4096];
  const ssize_t got = read(run.master, buffer, sizeof buffer);
  if (got <= 0) return false;  // EIO once the program has closed the terminal
  into.append(buffer, static_cast<std::size_t>(got));
  return true;
}

}  // namespace

// Searches all output gathered so far, so text that arrived before the call matches at once,
// without reading.
bool ReadPtyUntil(PtyRun& run, const std::string& text, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (run.output.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (!ReadPtyOnce(run, std::min(left, std::chrono::milliseconds(100)), run.output)) {
      return run.output.find(text) != std::string::npos;
    }
  }
  return true;
}

// The quiet period starts anew with each chunk, so the call lasts as long as the program keeps
// writing. Only the new bytes are returned, but they also join run.output, where ReadPtyUntil can
// find them.
std::string ReadPtyQuiet(PtyRun& run, std::chrono::milliseconds quiet) {
  std::string got;
  for (;;) {
    const std::size_t before = got.size();
    if (!ReadPtyOnce(run, quiet, got) || got.size() == before) break;
  }
  run.output += got;
  return got;
}

int FinishPty(PtyRun& run, struct rusage* usage, struct termios* modes) {
  // The end of the output comes when the program has exited and closed the terminal.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Reading goes on while waiting, because a program whose terminal buffer is full would block in
  // its write and never exit. Silence does not end the loop; after 20 seconds the program is
  // killed and the result is -1.
  while (ReadPtyOnce(run, std::chrono::milliseconds(100), run.output)) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(run.pid, SIGKILL);
      break;
    }
  }
  int status = 0;
  if (usage != nullptr) {
    // A child can be reaped only once, so the resource usage has to be collected by the same call
    // that takes the status.
    wait4(run.pid, &status, 0, usage);
  } else {
    waitpid(run.pid, &status, 0);
  }
  // Needs the master still open, and comes after the wait so that it sees the modes the program
  // left behind.
  if (modes != nullptr) tcgetattr(run.master, modes);
  close(run.master);
  run.master = -1;
  return ExitCodeOf(status);
}

TmuxRun::TmuxRun() {
  // A server of its own for every run: a killed server may still hold its socket.
  static int runs = 0;
  socket_ = "zephorin_e2e_" + std::to_string(getpid()) + "_" + std::to_string(++runs);
  const std::string config = TemporaryPath("tmux.conf");
  // remain-on-exit keeps the pane readable after the script ends, and without the status line all
  // 25 rows belong to the pane.
  WriteFile(config,
            "set -g remain-on-exit on\n"
            "set -g status off\n"
            "set -g default-terminal tmux-256color\n");
  // tmux does not always learn the exit status of a pane's process, so a shell shows it;
  // the NO_COLOR of whoever runs the tests stays out.
  script_ = TemporaryPath(socket_ + ".sh");
  // The printf must directly follow the program, or $? would belong to another command. Its
  // leading newline puts exit-code at the start of a row, where ExitCode looks for it.
  WriteFile(script_, std::string("#!/bin/sh\nunset NO_COLOR\n") + ZEPHORIN_BINARY +
                         "\nprintf '\\nexit-code=%d\\n' $?\n");
  chmod(script_.c_str(), 0700);
  Capture("tmux -L " + socket_ + " -f " + config + " new-session -d -x 80 -y 25 " + script_ +
          " 2>&1");
  unlink(config.c_str());
}

TmuxRun::~TmuxRun() {
  Tmux("kill-server");
  unlink(script_.c_str());
}

// The arguments pass through a shell, so callers quote what it would otherwise interpret. Errors
// are discarded and leave an empty string.
std::string TmuxRun::Tmux(const std::string& arguments) {
  return Capture("tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
}

// Each entry is a tmux key name such as Enter or C-c, or text to type.
void TmuxRun::Keys(const std::vector<std::string>& keys) {
  std::string arguments = "send-keys";
  for (const std::string& key : keys) arguments += " " + key;
  Tmux(arguments);
}

// With -l tmux looks up no key names, so "Enter" is typed as five letters.
void TmuxRun::Literal(const std::string& text) {
  Tmux("send-keys -l '" + text + "'");
}

std::vector<std::string> TmuxRun::Rows() {
  std::vector<std::string> rows = SplitRows(Tmux("capture-pane -p"));
  // Pads a short or failed capture with empty rows, so indexes 0 to 24 can be used without a
  // check.
  rows.resize(25);
  return rows;
}

std::vector<std::string> TmuxRun::ColouredRows() {
  // -e keeps the colour sequences and -N the trailing spaces, so coloured blanks at the end of a
  // row survive.
  std::vector<std::string> rows = SplitRows(Tmux("capture-pane -p -e -N"));
  rows.resize(25);
  return rows;
}

Emulator TmuxRun::Shown() {
  Emulator shown = MakeEmulator(25, 80);
  const std::vector<std::string> rows = ColouredRows();
  for (int row = 1; row <= 25; ++row) {
    // Moving the cursor to each row, instead of feeding newlines, keeps the last row from
    // scrolling the screen. Rows count from 1 in the sequence and from 0 in the vector: row 3
    // shows rows[2].
    Feed(shown, "\x1b[" + std::to_string(row) + "H" + rows[static_cast<std::size_t>(row - 1)]);
  }
  return shown;
}

bool TmuxRun::WaitFor(const std::function<bool(const std::vector<std::string>&)>& test,
                      std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < deadline) {
    if (test(Rows())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One last look after the deadline, so even a wait of zero tests the screen once.
  return test(Rows());
}

// Rows are searched one by one, so text wrapped across two rows is not found.
bool TmuxRun::WaitForText(const std::string& text) {
  return WaitFor([&text](const std::vector<std::string>& rows) {
    for (const std::string& row : rows) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  });
}

std::pair<int, int> TmuxRun::Cursor() {
  int column = 0;
  int row = 0;
  std::sscanf(Tmux("display-message -p '#{cursor_x} #{cursor_y}'").c_str(), "%d %d", &column, &row);
  // tmux counts from 0 and the result from 1, column first: "4 2" gives {5, 3}. An unreadable
  // answer gives {1, 1}.
  return {column + 1, row + 1};
}

// Gives -1 until the script has printed its exit-code row, so wait for that row first.
int TmuxRun::ExitCode() {
  for (const std::string& row : Rows()) {
    int code = -1;
    if (std::sscanf(row.c_str(), "exit-code=%d", &code) == 1) return code;
  }
  return -1;
}

void TmuxRun::Bytes(const std::string& bytes) {
  std::string arguments = "send-keys -H";
  char hex[4];
  for (const char byte : bytes) {
    // Without the cast a byte such as 0xe9 could be sign-extended and print as ffffffe9. The
    // buffer holds exactly a space, two digits and the terminator.
    std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(byte));
    arguments += hex;
  }
  Tmux(arguments);
}
