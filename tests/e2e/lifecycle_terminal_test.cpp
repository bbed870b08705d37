// The endings of the real program on a pseudo-terminal: the break and the return
// prompt, signals from outside, a stop and a continue, and the terminal's settings
// given back after each of them.
//
// Its divisions, in order: the session, a shell of its own that the program is run by;
// the break and the return prompt; the normal end; signals, stops and continues; the
// ways of meeting the terminal and jobs in the background; size limits, the end of
// redirected input, the NO87 text; faults and stack limits; the shell in tmux after the
// end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "arithmetic/fpu.hpp"
#include "console/keys.hpp"
#include "console/run_endings.hpp"
#include "console/screen_output.hpp"
#include "lifecycle/error_report.hpp"
#include "lifecycle/fault_handlers.hpp"
#include "platform/keyboard.hpp"
#include "platform/posix/standard_streams.hpp"
#include "platform/signals.hpp"
#include "platform/streams.hpp"
#include "platform/terminal.hpp"
#include "program_runs.hpp"
#include "tests/support/shown_texts.hpp"
#include "tests/support/terminal_emulator.hpp"

namespace {

using namespace std::chrono_literals;

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// How the program meets its terminal.
enum class Setup {
  Foreground,             // the foreground job of its own process group, as a shell starts it
  Background,             // started with &: the shell keeps the terminal
  NoControllingTerminal,  // its session has none; the streams are on the terminal
  ControllingTerminalElsewhere,  // the streams are on another terminal than its own
  // In the background of a group that no shell knows, as after `( zephorin & )`: the
  // leader's own group, whose leader is a child of a process outside the session.
  Orphaned,
};

struct SessionOptions {
  Setup setup = Setup::Foreground;
  bool tostop = false;
  const char* extra_environment = nullptr;
  // In place of the program, a function of this test program that ends as it would.
  void (*in_place_of_program)() = nullptr;
  // Standard output to this file, grown at most to the limit, instead of the terminal.
  const char* output_file = nullptr;
  rlim_t output_limit = RLIM_INFINITY;
  // Standard input from this file instead of the terminal.
  const char* input_file = nullptr;
  rlim_t stack_limit = RLIM_INFINITY;
  bool ignore_stops = false;  // SIGTTOU and SIGTTIN ignored, as `trap '' TTOU TTIN` leaves them
  // At a stop the shell leaves the terminal to the job (stopped from elsewhere): keys
  // typed meanwhile are the job's, in the modes that the stop gave back.
  bool terminal_left_at_stop = false;
};

// The program run by a session leader that acts as its shell: when the job stops, the
// leader takes the terminal back and sets its own modes; Foreground() gives it back to
// the job and continues it, as fg does.
class TerminalSession {
 public:
  explicit TerminalSession(const char* extra_environment = nullptr,
                           void (*in_place_of_program)() = nullptr)
      : TerminalSession(
            SessionOptions{Setup::Foreground, false, extra_environment, in_place_of_program}) {}

  explicit TerminalSession(const SessionOptions& options) : options_(options) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    if (options.setup == Setup::ControllingTerminalElsewhere &&
        openpty(&other_master_, &other_slave_, nullptr, nullptr, &size) != 0) {
      return;
    }
    termios modes{};
    tcgetattr(slave_, &modes);
    if (options.tostop) modes.c_lflag |= TOSTOP;
    tcsetattr(slave_, TCSANOW, &modes);
    tcgetattr(slave_, &before_);
    if (other_slave_ >= 0) tcgetattr(other_slave_, &other_before_);
    int events[2];
    int commands[2];
    if (pipe(events) != 0 || pipe(commands) != 0) return;
    leader_ = fork();
    if (leader_ == 0) {
      close(events[0]);
      close(commands[1]);
      RunLeader(events[1], commands[0]);
    }
    close(events[1]);
    close(commands[0]);
    events_ = events[0];
    commands_ = commands[1];
    if (read(events_, &program_, sizeof program_) != sizeof program_) program_ = -1;
    reader_ = std::thread([this] { ReadOutput(); });
  }

  ~TerminalSession() {
    if (!ended_ && program_ > 0) {
      kill(program_, SIGKILL);
      kill(program_, SIGCONT);
      WaitForEnd(5s);
    }
    close(slave_);  // with no slave left open, the reader's read ends
    if (reader_.joinable()) reader_.join();
    for (const int descriptor : {master_, other_master_, other_slave_, events_, commands_}) {
      if (descriptor >= 0) close(descriptor);
    }
  }

  const termios& Before() const { return before_; }
  termios Now() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
  }
  pid_t Program() const { return program_; }

  // The other terminal, where the controlling terminal is elsewhere: unchanged, and
  // nothing written to it.
  bool OtherTerminalUntouched() const {
    termios now{};
    tcgetattr(other_slave_, &now);
    pollfd written{other_master_, POLLIN, 0};
    return SameSettings(now, other_before_) && poll(&written, 1, 0) == 0;
  }

  void Type(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      ADD_FAILURE() << "could not type";
    }
  }

  // Gives the terminal to the job and continues it.
  void Foreground() {
    const char command = 'F';
    if (write(commands_, &command, 1) != 1) ADD_FAILURE() << "no leader";
  }

  // Waits until the output since the last wait holds the text.
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(mutex_);
    const bool seen = changed_.wait_for(
        lock, limit, [&] { return output_.find(text, searched_) != std::string::npos; });
    if (seen) searched_ = output_.find(text, searched_) + text.size();
    return seen;
  }

  std::string Output() {
    std::lock_guard lock(mutex_);
    return output_;
  }

  // The job's next change: 'S' stopped, 'C' continued; 0 when none came in time.
  char WaitForJobChange(std::chrono::milliseconds limit = 10s) {
    pollfd ready{events_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(limit.count())) != 1) return 0;
    char change[3] = {};
    if (read(events_, change, 3) != 3) return 0;
    if (change[0] == 'S') {
      stop_signal_ = change[1];
      given_back_at_stop_ = change[2] != 0;
    }
    return change[0];
  }
  // The signal of the last stop, and whether the terminal's modes were as before then.
  int StopSignal() const { return stop_signal_; }
  bool GivenBackAtStop() const { return given_back_at_stop_; }

  bool Running() { return !EndedWithin(0ms); }

  // Waits until the program has taken the terminal into raw mode.
  bool WaitForRawMode(std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while ((Now().c_lflag & ICANON) != 0) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  // The leader's exit code: the program's exit code, or 128 + the signal it died by;
  // -1 when it has not ended in time.
  int WaitForEnd(std::chrono::milliseconds limit = 10s) {
    if (EndedWithin(limit)) return end_code_;
    return -1;
  }

  // What the shell does with keys typed for it: they are gone.
  void DiscardUnread() const { tcflush(slave_, TCIFLUSH); }

  // Bytes typed to the terminal that nobody has read, whole lines or not.
  int UnreadInput() const {
    const termios settings = Now();
    termios raw = settings;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    tcsetattr(slave_, TCSANOW, &raw);
    int count = 0;
    ioctl(slave_, FIONREAD, &count);
    tcsetattr(slave_, TCSANOW, &settings);
    return count;
  }

 private:
  [[noreturn]] void RunLeader(int events, int commands) {
    close(master_);
    if (other_master_ >= 0) close(other_master_);
    setsid();
    // The shell's part: it takes its terminal back while the job has it.
    signal(SIGTTOU, SIG_IGN);
    const Setup setup = options_.setup;
    const int controlling = setup == Setup::ControllingTerminalElsewhere ? other_slave_ : slave_;
    if (setup != Setup::NoControllingTerminal) ioctl(controlling, TIOCSCTTY, 0);
    // Another job has the terminal while the orphaned one runs.
    pid_t holder = -1;
    if (setup == Setup::Orphaned) {
      holder = fork();
      if (holder == 0) {
        setpgid(0, 0);
        pause();
        _exit(0);
      }
      setpgid(holder, holder);
      tcsetpgrp(controlling, holder);
    }
    const pid_t program = fork();
    if (program == 0) {
      if (setup != Setup::Orphaned) setpgid(0, 0);
      if (setup == Setup::Foreground || setup == Setup::ControllingTerminalElsewhere) {
        tcsetpgrp(controlling, getpid());
      }
      signal(SIGTTOU, options_.ignore_stops ? SIG_IGN : SIG_DFL);
      if (options_.ignore_stops) signal(SIGTTIN, SIG_IGN);
      const rlimit no_core = {0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      dup2(slave_, STDIN_FILENO);
      dup2(slave_, STDOUT_FILENO);
      dup2(slave_, STDERR_FILENO);
      if (options_.output_file != nullptr) {
        const int file = open(options_.output_file, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, STDOUT_FILENO);
        close(file);
        const rlimit size = {options_.output_limit, options_.output_limit};
        setrlimit(RLIMIT_FSIZE, &size);
      }
      if (options_.stack_limit != RLIM_INFINITY) {
        const rlimit stack = {options_.stack_limit, options_.stack_limit};
        setrlimit(RLIMIT_STACK, &stack);
      }
      if (options_.input_file != nullptr) {
        const int file = open(options_.input_file, O_RDONLY);
        dup2(file, STDIN_FILENO);
        close(file);
      }
      close(slave_);
      if (other_slave_ >= 0) close(other_slave_);
      close(events);
      close(commands);
      char program_path[] = ZEPHORIN_BINARY;
      char* argv[] = {program_path, nullptr};
      if (options_.in_place_of_program != nullptr) {
        options_.in_place_of_program();
        _exit(126);
      }
      char term[] = "TERM=xterm-256color";
      char locale[] = "LC_ALL=C.UTF-8";
      char* envp[] = {term, locale, const_cast<char*>(options_.extra_environment), nullptr};
      execve(program_path, argv, envp);
      _exit(127);
    }
    if (setup != Setup::Orphaned) setpgid(program, program);
    if (write(events, &program, sizeof program) != sizeof program) _exit(125);
    for (;;) {
      pollfd command{commands, POLLIN, 0};
      if (poll(&command, 1, 10) == 1) {
        char what = 0;
        if (read(commands, &what, 1) != 1) _exit(122);
        tcsetpgrp(controlling, program);
        kill(-program, SIGCONT);
      }
      int status = 0;
      const pid_t changed = waitpid(program, &status, WNOHANG | WUNTRACED | WCONTINUED);
      if (changed < 0) _exit(124);
      if (changed == 0) continue;
      if (WIFSTOPPED(status)) {
        termios at_stop{};
        tcgetattr(slave_, &at_stop);
        if (!options_.terminal_left_at_stop) {
          tcsetpgrp(controlling, getpgrp());
          tcsetattr(slave_, TCSADRAIN, &before_);
        }
        const char change[3] = {'S', static_cast<char>(WSTOPSIG(status)),
                                static_cast<char>(SameSettings(at_stop, before_))};
        if (write(events, change, 3) != 3) _exit(123);
        continue;
      }
      if (WIFCONTINUED(status)) {
        const char change[3] = {'C', 0, 0};
        if (write(events, change, 3) != 3) _exit(123);
        continue;
      }
      if (holder > 0) kill(holder, SIGKILL);
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
  }

  bool EndedWithin(std::chrono::milliseconds limit) {
    if (ended_) return true;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int status = 0;
      const pid_t done = waitpid(leader_, &status, WNOHANG);
      if (done == leader_) {
        ended_ = true;
        end_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        TakeTheLastOutput();
        return true;
      }
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(10ms);
    }
  }

  // The program has ended, but the reader may not have read all it sent yet (a loaded
  // machine, an emulated processor): a mark sent through the terminal after it comes
  // after all of it. The mark itself is not output.
  void TakeTheLastOutput() {
    constexpr char kMark[] = "\x01end of the program's output\x01";
    if (write(slave_, kMark, sizeof kMark - 1) != static_cast<ssize_t>(sizeof kMark - 1)) {
      ADD_FAILURE() << "could not mark the end of the output";
      return;
    }
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, 30s, [&] { return output_.find(kMark) != std::string::npos; })) {
      ADD_FAILURE() << "the output did not come to its end";
      return;
    }
    output_.erase(output_.find(kMark), sizeof kMark - 1);
    searched_ = std::min(searched_, output_.size());
  }

  void ReadOutput() {
    char buffer[4096];
    for (;;) {
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) {
        if (got < 0 && errno == EINTR) continue;
        return;
      }
      std::lock_guard lock(mutex_);
      output_.append(buffer, static_cast<std::size_t>(got));
      changed_.notify_all();
    }
  }

  SessionOptions options_;
  int master_ = -1;
  int slave_ = -1;
  int other_master_ = -1;
  int other_slave_ = -1;
  int events_ = -1;
  int commands_ = -1;
  pid_t leader_ = -1;
  pid_t program_ = -1;
  termios before_{};
  termios other_before_{};
  int stop_signal_ = 0;
  bool given_back_at_stop_ = false;
  bool ended_ = false;
  int end_code_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string output_;
  std::size_t searched_ = 0;
};

const std::string& kReturnPrompt = kReturnPromptText;

// Long enough for the pause before the prompt's key to have passed.
void LetThePausePass() {
  std::this_thread::sleep_for(1s);
}

TEST(TerminalEndings, BreakAtTheDegreesEntryAsksForAKeyAndGivesTheTerminalBack) {
  TerminalSession session;
  ASSERT_TRUE(session.WaitForOutput(Landmark(kDegreesPrompt)));
  session.Type("12\x1b[D\x1b[D\x03");
  ASSERT_TRUE(session.WaitForOutput(kBreakText));
  ASSERT_TRUE(session.WaitForOutput(kReturnPrompt));
  LetThePausePass();
  EXPECT_TRUE(session.Running());
  session.Type("x");
  EXPECT_EQ(session.WaitForEnd(), 0);
  EXPECT_TRUE(SameSettings(session.Now(), session.Before()));
  EXPECT_EQ(session.UnreadInput(), 0);
}

// Keys typed with the break, and keys typed while the prompt's pause runs, do not
// answer the prompt.
TEST(TerminalEndings, KeysTypedBeforeThePauseEndsDoNotAnswerThePrompt) {
  TerminalSession session;
  ASSERT_TRUE(session.WaitForOutput(Landmark(kDegreesPrompt)));
  session.Type(
      "\x03"
      "abc\r\x1b[A");
  ASSERT_TRUE(session.WaitForOutput(kReturnPrompt));
  session.Type("d\x1b[B");
  LetThePausePass();
  EXPECT_TRUE(session.Running()) << "a key typed before the pause answered the prompt";
  session.Type("\r");
  EXPECT_EQ(session.WaitForEnd(), 0);
  EXPECT_TRUE(SameSettings(session.Now(), session.Before()));
}

// An arrow key is one key: it answers the prompt whole, and nothing of its sequence
// is left for the shell to read.
TEST(TerminalEndings, AnArrowKeyAnswersThePromptWhole) {
  TerminalSession session;
  ASSERT_TRUE(session.WaitForOutput(Landmark(kDegreesPrompt)));
  session.Type("\x03");
  ASSERT_TRUE(session.WaitForOutput(kReturnPrompt));
  LetThePausePass();
  session.Type("\x1b[A");
  EXPECT_EQ(session.WaitForEnd(), 0);
  EXPECT_EQ(session.UnreadInput(), 0);
  EXPECT_TRUE(SameSettings(session.Now(), session.Before()));
}

TEST(TerminalEndings, TheNormalEndGivesTheTerminalBack) {
  TerminalSession session;
  ASSERT_TRUE(session.WaitForOutput(Landmark(kDegreesPrompt)));
  session.Type("10\r");
  ASSERT_TRUE(session.WaitForOutput(Landmark(kMinutesPrompt)));
  session.Type("20\r");
  ASSERT_TRUE(session.WaitForOutput(Landmark(kSecondsPrompt)));
  session.Type("30\r");
  ASSERT_TRUE(session.WaitForOutput(Landmark(kClosingPrompt)));
  session.Type("\r");
  EXPECT_EQ(session.WaitForEnd(), 0);
  EXPECT_TRUE(SameSettings(session.Now(), session.Before()));
  EXPECT_EQ(session.Output().find(kReturnPrompt), std::string::npos);
}

Emulator EmulatedOutput(const std::string& output) {
  Emulator terminal = MakeEmulator(25, 80);
  Feed(terminal, output);
  return terminal;
}

// What a restore leaves: the default colours, the whole screen scrolling, the cursor
// shown, and not in the shape that the run gave it.
void ExpectGivenBack(const Emulator& terminal, int run_cursor_style, const std::string& name) {
  EXPECT_EQ(terminal.pen.foreground, 39) << name;
  EXPECT_FALSE(terminal.pen.blink) << name;
  EXPECT_EQ(terminal.region_top, 1) << name;
  EXPECT_EQ(terminal.region_bottom, 25) << name;
  EXPECT_TRUE(terminal.cursor_visible) << name;
  EXPECT_NE(terminal.cursor_style, run_cursor_style) << name;
}

// Every signal whose default action ends the process, from outside, at an entry.
TEST(TerminalEndings, SignalsFromOutsideGiveTheTerminalBackAndEndByTheSignal) {
  const int kSignals[] = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT,  SIGUSR1,      SIGUSR2,
                          SIGALRM, SIGPROF, SIGVTALRM, SIGXCPU,  SIGPWR,       SIGSYS,
                          SIGTRAP, SIGIO,   SIGSTKFLT, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
  for (const int signal_number : kSignals) {
    const std::string name = strsignal(signal_number);
    TerminalSession session;
    ASSERT_TRUE(session.WaitForOutput(Landmark(kDegreesPrompt))) << name;
    ASSERT_TRUE(session.WaitForRawMode()) << name;
    session.Type("12");
    ASSERT_TRUE(session.WaitForOutput("12")) << name;
    const int run_cursor_style = EmulatedOutput(session.Output()).cursor_style;
    // Under an emulator the last real-time signals are the emulator's own: one that
    // cannot be sent cannot end the program either.
    if (kill(session.Program(), signal_number) != 0 && errno == EINVAL) continue;
    EXPECT_EQ(session.WaitForEnd(), 128 + signal_number) << name;
    EXPECT_TRUE(SameSettings(session.Now(), session.Before())) << name;
    ExpectGivenBack(EmulatedOutput(session.Output()), run_cursor_style, name);
  }
}

TEST(TerminalEndings, AStopGivesTheTerminalBackAndAContinueTakesItAgain) {
  TerminalSession session;
  ASSERT_TRUE(session.WaitForOutput(Landmark(kDegreesPrompt)));
  ASSERT_TRUE(session.WaitForRawMode());
  kill(session.Program(), SIGTSTP);
  ASSERT_EQ(session.WaitForJobChange(), 'S');
  EXPECT_TRUE(session.GivenBackAtStop());
  session.Foreground();
  ASSERT_EQ(session.WaitForJobChange(), 'C');
  // Raw mode comes back as soon as the continue is served, before any key: typed keys
  // then go on into the entry, with no echo of the terminal's own.
  ASSERT_TRUE(session.WaitForRawMode());
  session.Type("10\r");
  ASSERT_TRUE(session.WaitForOutput(Landmark(kMinutesPrompt)));
  EXPECT_TRUE(session.WaitForRawMode());
  session.Type("\x03");
  ASSERT_TRUE(session.WaitForOutput(kReturnPrompt));
  LetThePausePass();
  session.Type(" ");
  EXPECT_EQ(session.WaitForEnd(), 0);
  EXPECT_TRUE(SameSettings(session.Now(), session.Before()));
}

const std::string kResultLine = ResultLine(" 0 ", " 41 ", " 22 ");

// The four prompts and their answers.
const std::pair<std::string, std::string> kAnswers[] = {{Landmark(kDegreesPrompt), "10\r"},
                                                        {Landmark(kMinutesPrompt), "20\r"},
                                                        {Landmark(kSecondsPrompt), "30\r"},
                                                        {Landmark(kClosingPrompt), "\r"}};

// Answers the four entries one after another; true when each prompt came.
bool AnswerTheDialogue(TerminalSession& session, const std::string& degrees = "10") {
  for (const auto& [prompt, answer] : kAnswers) {
    if (!session.WaitForOutput(prompt)) return false;
    session.Type(prompt == kAnswers[0].first ? degrees + "\r" : answer);
  }
  return true;
}

bool ShowsRow(const Emulator& terminal, const std::string& text) {
  for (int row = 1; row <= terminal.rows; ++row) {
    if (EmulatedRowText(terminal, row).rfind(text, 0) == 0) return true;
  }
  return false;
}

// Stops the job with the signal mid-entry after "1"; the shell has the terminal, then
// gives it back with fg.
void StopMidEntry(TerminalSession& session, int signal_number,
                  const std::function<void()>& while_stopped = {}) {
  ASSERT_TRUE(session.WaitForOutput(Landmark(kDegreesPrompt)));
  ASSERT_TRUE(session.WaitForRawMode());
  session.Type("1");
  std::this_thread::sleep_for(100ms);
  kill(session.Program(), signal_number);
  ASSERT_EQ(session.WaitForJobChange(), 'S');
  // An uncaught stop leaves the modes to the shell; a caught one gives them back first.
  EXPECT_EQ(session.GivenBackAtStop(), signal_number != SIGSTOP);
  if (while_stopped) while_stopped();
  session.Foreground();
  ASSERT_EQ(session.WaitForJobChange(), 'C');
  // The prompt is in the text the stop left behind: keys wait for the raw mode.
  ASSERT_TRUE(session.WaitForRawMode());
}

// Keys typed while the job is stopped and keeps the terminal reach the line discipline
// in the modes that the stop gave back; continued, the run reads them as the keys they
// were: Enter ends the entry begun before the stop, Ctrl+C is the break key, Ctrl+\ is
// a key and no quit.
TEST(TerminalStops, KeysTypedWhileStoppedAreTheKeysTyped) {
  struct Case {
    const char* typed;
    // The line discipline's once it has taken the keys (a break flushes what came before).
    const char* echo;
    bool breaks;
  };
  // Ctrl+\ is the cursor's move to the right, which leaves the entry as it is.
  constexpr Case kCases[] = {{"0\r", "0\r\n", false},
                             {"\x1c"
                              "0\r",
                              "0\r\n", false},
                             {"0\x03", "^C", true},
                             {"\x03", "^C", true}};
  for (const Case& c : kCases) {
    SessionOptions options;
    options.terminal_left_at_stop = true;
    TerminalSession session(options);
    StopMidEntry(session, SIGTSTP, [&] {
      session.Type(c.typed);
      EXPECT_TRUE(session.WaitForOutput(c.echo)) << c.typed;
    });
    if (c.breaks) {
      ASSERT_TRUE(session.WaitForOutput(kBreakText)) << c.typed;
      ASSERT_TRUE(session.WaitForOutput(kReturnPrompt)) << c.typed;
      LetThePausePass();
      session.Type("x");
    } else {
      ASSERT_TRUE(session.WaitForOutput(Landmark(kMinutesPrompt))) << c.typed;
      session.Type("20\r30\r");
      ASSERT_TRUE(session.WaitForOutput(Landmark(kClosingPrompt))) << c.typed;
      EXPECT_TRUE(ShowsRow(EmulatedOutput(session.Output()), kResultLine)) << c.typed;
      session.Type("\r");
    }
    EXPECT_EQ(session.WaitForEnd(), 0) << c.typed;
    EXPECT_TRUE(SameSettings(session.Now(), session.Before())) << c.typed;
  }
}

// Started in the background, the job stops at once, as one that touches its terminal,
// without having drawn or changed anything; fg lets it run.
void StartInTheBackground(TerminalSession& session) {
  ASSERT_EQ(session.WaitForJobChange(), 'S');
  EXPECT_EQ(session.StopSignal(), SIGTTOU);
  EXPECT_TRUE(session.GivenBackAtStop());
  EXPECT_EQ(session.Output(), "");
  session.Foreground();
  ASSERT_EQ(session.WaitForJobChange(), 'C');
}

// Each way of meeting the terminal runs the whole dialogue with raw keys: every Enter
// ends its entry, nothing typed is echoed by the terminal, and the modes are as before
// at the end.
TEST(TerminalSetUps, EachRunsTheWholeDialogueAndGivesTheTerminalBack) {
  struct Case {
    const char* name;
    SessionOptions options;
    std::function<void(TerminalSession&)> before_typing;
    std::string degrees;  // typed after before_typing
  };
  const Case kCases[] = {
      {"foreground", {Setup::Foreground}, nullptr, "10"},
      {"no controlling terminal", {Setup::NoControllingTerminal}, nullptr, "10"},
      {"controlling terminal elsewhere", {Setup::ControllingTerminalElsewhere}, nullptr, "10"},
      {"background, then fg", {Setup::Background}, StartInTheBackground, "10"},
      {"background with tostop, then fg", {Setup::Background, true}, StartInTheBackground, "10"},
      {"stopped mid-entry, then fg",
       {Setup::Foreground},
       [](TerminalSession& session) { StopMidEntry(session, SIGTSTP); },
       "0"},
      {"stopped uncaught mid-entry, then fg",
       {Setup::Foreground},
       [](TerminalSession& session) { StopMidEntry(session, SIGSTOP); },
       "0"},
  };
  for (const Case& c : kCases) {
    TerminalSession session(c.options);
    if (c.before_typing) c.before_typing(session);
    if (!AnswerTheDialogue(session, c.degrees)) {
      ADD_FAILURE() << c.name << ": a prompt did not come";
      continue;
    }
    EXPECT_EQ(session.WaitForEnd(), 0) << c.name;
    const Emulator terminal = EmulatedOutput(session.Output());
    EXPECT_TRUE(ShowsRow(terminal, std::string(kDegreesPrompt) + "10")) << c.name;
    EXPECT_TRUE(ShowsRow(terminal, kResultLine)) << c.name;
    EXPECT_TRUE(SameSettings(session.Now(), session.Before())) << c.name;
    if (c.options.setup == Setup::ControllingTerminalElsewhere) {
      EXPECT_TRUE(session.OtherTerminalUntouched()) << c.name;
    }
  }
}

// A background job that cannot stop (its stops ignored) is still the shell's: it waits,
// neither drawing nor reading the keys typed for the shell, until fg gives it the
// terminal; then the whole dialogue runs.
TEST(TerminalSetUps, AJobThatCannotStopWaitsUnseenUntilFg) {
  SessionOptions options;
  options.setup = Setup::Background;
  options.ignore_stops = true;
  TerminalSession session(options);
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(session.Output(), "");
  session.Type("ls\r");
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(session.Running());
  EXPECT_EQ(session.Output(), "ls\r\n") << "only the terminal's own echo";
  EXPECT_TRUE(SameSettings(session.Now(), session.Before()));
  EXPECT_EQ(session.UnreadInput(), 3);
  session.DiscardUnread();
  session.Foreground();
  ASSERT_TRUE(AnswerTheDialogue(session));
  EXPECT_EQ(session.WaitForEnd(), 0);
  EXPECT_TRUE(ShowsRow(EmulatedOutput(session.Output()), kResultLine));
  EXPECT_TRUE(SameSettings(session.Now(), session.Before()));
}

// A job in the background that no shell can bring forward ends at once with the
// device-error report, which its screen cannot show, so one line on standard error
// says so; the terminal is left as it was, whether its keys or only its screen are
// the terminal, and whether its stops are ignored or the system drops them.
TEST(TerminalSetUps, AnOrphanedJobInTheBackgroundEndsWithoutTouchingTheTerminal) {
  struct Case {
    const char* name;
    bool ignore_stops;
    const char* input_file;
  };
  const Case kCases[] = {
      {"stops dropped", false, nullptr},
      {"stops ignored", true, nullptr},
      {"input from /dev/null", false, "/dev/null"},
  };
  for (const Case& c : kCases) {
    SessionOptions options;
    options.setup = Setup::Orphaned;
    options.ignore_stops = c.ignore_stops;
    options.input_file = c.input_file;
    TerminalSession session(options);
    EXPECT_EQ(session.WaitForEnd(), 0) << c.name;
    EXPECT_TRUE(session.WaitForOutput("\n", 2s)) << c.name;
    EXPECT_EQ(session.Output(),
              std::string(kOutputLostLead) + kForeignTerminalReason + kOutputLostTail + "\r\n")
        << c.name;
    EXPECT_TRUE(SameSettings(session.Now(), session.Before())) << c.name;
  }
}

std::string TemporaryPath(const std::string& name) {
  return testing::TempDir() + "lifecycle_terminal_" + std::to_string(getpid()) + "_" + name;
}

// A file grown to its size limit is a device error like a full disk: the write fails,
// the report cannot be written there either, and the run ends with 0 and the terminal
// of the keys given back, not killed by the signal of the limit.
TEST(TerminalEndings, OutputToAFileAtItsSizeLimitEndsWithZeroAndGivesTheTerminalBack) {
  const std::string output = TemporaryPath("limited_output");
  constexpr rlim_t kLimit = 200;  // past the degrees prompt
  SessionOptions options;
  options.output_file = output.c_str();
  options.output_limit = kLimit;
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForRawMode());
  session.Type("10\r20\r30\r\r");
  EXPECT_EQ(session.WaitForEnd(), 0);
  EXPECT_EQ(ReadFile(output).size(), kLimit);
  EXPECT_TRUE(SameSettings(session.Now(), session.Before()));
  ExpectGivenBack(EmulatedOutput(session.Output()), -1, "size limit");
  unlink(output.c_str());
}

// Redirected input that ends with characters still waiting to be placed: the first 16
// were placed when the 17th came, the other four are dropped unplaced.
TEST(TerminalEndings, TheEndOfRedirectedInputDropsThePendingGroupUnplaced) {
  const std::string input = TemporaryPath("input");
  std::ofstream(input, std::ios::binary) << "12345678901234567890";
  SessionOptions options;
  options.input_file = input.c_str();
  TerminalSession session(options);
  EXPECT_EQ(session.WaitForEnd(), 0);
  const Emulator terminal = EmulatedOutput(session.Output());
  const std::string placed = std::string(kDegreesPrompt) + "1234567890123456  ";
  EXPECT_EQ(EmulatedRowText(terminal, 11).substr(0, placed.size()), placed);
  EXPECT_TRUE(ShowsRow(terminal, ReportLead(62) + "0000:0058"));
  EXPECT_TRUE(SameSettings(session.Now(), session.Before()));
  unlink(input.c_str());
}

// The text is outside input: on the console it goes into the display memory, which
// the first clear of the screen wipes before anything is drawn.
TEST(TerminalEndings, No87TextNeverReachesTheTerminalRaw) {
  TerminalSession session("NO87=\x1b[31mSHOULD NOT SHOW");
  ASSERT_TRUE(session.WaitForOutput(Landmark(kDegreesPrompt)));
  session.Type("\x03");
  ASSERT_TRUE(session.WaitForOutput(kReturnPrompt));
  LetThePausePass();
  session.Type("x");
  EXPECT_EQ(session.WaitForEnd(), 0);
  EXPECT_EQ(session.Output().find("SHOULD NOT SHOW"), std::string::npos);
  EXPECT_EQ(session.Output().find("\x1b[31m"), std::string::npos);
}

void DivideByZero() {
  constexpr std::uint32_t kOne = 0x3F800000;
  Divide(WidenSingle(kOne), WidenSingle(0));
}

// Start-up as the program has it, then a fault in the dialogue's own arithmetic: the
// x87's, or the integer arithmetic's where the build has no x87.
void FaultInTheDialogue() {
  PrepareStandardStreams();
  InstallRunEndings();
  SelectArithmeticMode(ArithmeticMode::Hardware);
  InstallFaultHandlers();
  TakeNoteOfScreen();
  EnterArithmeticEnvironment();
  ClearScreen();
  PrintText("          before the fault", ItemEnd::EndOfLine);
  SetCodeLocation(0x0097);
  RunWithFaultRecovery(DivideByZero);
}

TEST(TerminalEndings, AFaultOnTheConsoleIsReportedThenAsksForAKey) {
  TerminalSession session(nullptr, FaultInTheDialogue);
  ASSERT_TRUE(session.WaitForOutput(ReportLead(11) + "0000:0097"));
  ASSERT_TRUE(session.WaitForOutput(kReturnPrompt));
  LetThePausePass();
  EXPECT_TRUE(session.Running());
  session.Type("\x1b[B");
  EXPECT_EQ(session.WaitForEnd(), 0);
  EXPECT_EQ(session.UnreadInput(), 0);
  EXPECT_TRUE(SameSettings(session.Now(), session.Before()));
}

// Start-up as the program has it, the screen drawn in the insert cursor's shape, then,
// after a key, a recursion that uses up the stack.
volatile bool stop_recursion = false;
int Recurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (stop_recursion) return frame[0];
  return Recurse(depth + 1) + frame[0];
}
void StackFaultOnTheConsole() {
  PrepareStandardStreams();
  InstallRunEndings();
  InstallFaultHandlers();
  TakeNoteOfScreen();
  EnterRawMode();
  ClearScreen();
  PrintText("          before the fault", ItemEnd::EndOfLine);
  ShowCursor(CursorShape::Insert);
  ReadKey();
  Recurse(0);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

// A stack fault finds a stack for its handler: the terminal is given back, then the
// crash is reported as any other (by the sanitizer where there is one) and the
// process dies by it.
TEST(TerminalEndings, AStackFaultGivesTheTerminalBackBeforeItsReport) {
  TerminalSession session(nullptr, StackFaultOnTheConsole);
  ASSERT_TRUE(session.WaitForOutput("before the fault"));
  ASSERT_TRUE(session.WaitForRawMode());
  std::this_thread::sleep_for(100ms);
  const int run_cursor_style = EmulatedOutput(session.Output()).cursor_style;
  session.Type("x");
  EXPECT_EQ(session.WaitForEnd(), kSanitized ? 1 : 128 + SIGSEGV);
  EXPECT_TRUE(SameSettings(session.Now(), session.Before()));
  ExpectGivenBack(EmulatedOutput(session.Output()), run_cursor_style, "stack fault");
}

// The real program at stack limits from the smallest at which the C library starts:
// it runs the whole dialogue, or dies by the stack fault with the terminal given back.
TEST(TerminalEndings, AtEveryStackLimitTheRunEndsOrDiesWithTheTerminalGivenBack) {
  for (const rlim_t kibibytes : {12, 16, 24, 32, 48, 64, 96, 128, 256}) {
    SessionOptions options;
    options.stack_limit = kibibytes * 1024;
    TerminalSession session(options);
    for (const auto& [prompt, answer] : kAnswers) {
      while (!session.WaitForOutput(prompt, 50ms) && session.Running()) {
      }
      if (!session.Running()) break;
      session.Type(answer);
    }
    const int end = session.WaitForEnd();
    EXPECT_TRUE(end == 0 || end == 128 + SIGSEGV || (kSanitized && end == 1))
        << kibibytes << " KiB: " << end;
    EXPECT_TRUE(SameSettings(session.Now(), session.Before())) << kibibytes << " KiB";
    ExpectGivenBack(EmulatedOutput(session.Output()), -1, std::to_string(kibibytes) + " KiB");
  }
}

// The program run by a shell in tmux, so that what the terminal shows after the end,
// and where the shell goes on, can be read back.
class TmuxShell {
 public:
  // redirections: the shell's, after the program's name.
  explicit TmuxShell(const std::string& redirections = "")
      : socket_("lifecycle_" + std::to_string(getpid())) {
    const std::string config = testing::TempDir() + socket_ + ".conf";
    std::ofstream(config) << "set -g status off\n";
    Tmux("-f " + config + " new-session -d -x 80 -y 25 \"sh -c '" + ZEPHORIN_BINARY + redirections +
         "; echo rc=\\$?; sleep 60'\"");
    unlink(config.c_str());
  }
  ~TmuxShell() { Tmux("kill-server"); }

  void Keys(const std::string& keys) { Tmux("send-keys " + keys); }

  std::vector<std::string> Rows(bool with_colours = false) {
    std::vector<std::string> rows;
    std::string text = Tmux(with_colours ? "capture-pane -p -e" : "capture-pane -p");
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      rows.push_back(text.substr(start, end - start));
    }
    rows.resize(25);
    return rows;
  }

  // Row 1 to 25 as shown, trailing blanks removed.
  std::string Row(int row) {
    std::string text = Rows()[static_cast<std::size_t>(row - 1)];
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  bool WaitForRow(int row, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (Row(row) != text) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

 private:
  std::string Tmux(const std::string& arguments) {
    const std::string command = "tmux -L " + socket_ + " " + arguments + " 2>/dev/null";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, got);
      }
      pclose(pipe);
    }
    return output;
  }

  std::string socket_;
};

// The label row is blanked, the dialogue's text stays, and the shell writes on the row
// below the closing entry in its own colours.
TEST(TerminalEndings, AfterTheNormalEndTheShellGoesOnBelowTheClosingEntry) {
  TmuxShell shell;
  ASSERT_TRUE(shell.WaitForRow(11, RowText(kDegreesPrompt)));
  shell.Keys("10 Enter");
  ASSERT_TRUE(shell.WaitForRow(12, RowText(kMinutesPrompt)));
  shell.Keys("20 Enter");
  ASSERT_TRUE(shell.WaitForRow(13, RowText(kSecondsPrompt)));
  shell.Keys("30 Enter");
  ASSERT_TRUE(shell.WaitForRow(21, RowText(kClosingPrompt)));
  shell.Keys("C-t");
  ASSERT_TRUE(shell.WaitForRow(25, KeyLabelRow()));
  shell.Keys("Enter");
  ASSERT_TRUE(shell.WaitForRow(22, "rc=0"));
  EXPECT_EQ(shell.Row(25), "");
  EXPECT_EQ(shell.Row(21), RowText(kClosingPrompt));
  EXPECT_EQ(shell.Row(6), RowText(kTitle));
  const std::string shell_row = shell.Rows(true)[21];
  EXPECT_EQ(shell_row.find("\x1b[93m"), std::string::npos) << shell_row;
  EXPECT_EQ(shell_row.find("\x1b[37m"), std::string::npos) << shell_row;
}

// Standard output closed: the one line on standard error, on the terminal that the run
// draws on, comes once the terminal is given back, where the shell goes on, rather than
// under the screen's next frame.
TEST(TerminalEndings, TheLostOutputLineStaysReadableOnTheTerminalDrawnOn) {
  TmuxShell shell(" >&-");
  EXPECT_TRUE(
      shell.WaitForRow(1, std::string(kOutputLostLead) + kStreamClosedReason + kOutputLostTail));
  EXPECT_TRUE(shell.WaitForRow(2, "rc=0"));
}

// Waits for the program's end; false, and the program killed, when it has not ended
// within 30 s.
bool EndsWithinHalfAMinute(pid_t pid, int& status) {
  for (int waits = 0; waits < 300; ++waits) {
    if (waitpid(pid, &status, WNOHANG) != 0) return true;
    std::this_thread::sleep_for(100ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return false;
}

// The terminal stops taking output (an emulator that hangs): resizes make the run draw
// until its terminal is full and it waits for room. An ending signal still ends it, by
// that signal, the closing bytes given up after a short wait.
TEST(TerminalEndings, AnEndingSignalEndsTheRunOnATerminalThatNobodyReads) {
  PtyRun run = StartOnPty(25, 80);
  ASSERT_TRUE(ReadPtyUntil(run, Landmark(kDegreesPrompt)));
  for (int i = 0; i < 2000; ++i) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(25 + i % 2);
    size.ws_col = 80;
    ioctl(run.master, TIOCSWINSZ, &size);
    kill(run.pid, SIGWINCH);
    std::this_thread::sleep_for(1ms);
  }
  kill(run.pid, SIGTERM);
  int status = 0;
  EXPECT_TRUE(EndsWithinHalfAMinute(run.pid, status)) << "still blocked after 30 s";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  close(run.master);
}

// Fills the terminal's output until it takes no more, through a descriptor of the
// test's own, where the program's output then waits behind.
void FillTerminal(int master) {
  const int own = open(ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(own, 0);
  const std::string filler(4096, '.');
  // The terminal moves bytes on to its reader's side a little later: full is when
  // nothing more goes in after a pause.
  for (bool took = true; took;) {
    took = false;
    while (write(own, filler.data(), filler.size()) > 0) took = true;
    std::this_thread::sleep_for(20ms);
  }
  close(own);
}

// A terminal drawn on as a stream (no cursor addressing), full, whose reader takes a
// little of it and stops: poll then finds room for less than a write holds. Every
// ending signal still ends the run, by that signal.
TEST(TerminalEndings, AnEndingSignalEndsTheRunOnAStreamTerminalThatStopsReading) {
  for (const int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal_number);
    PtyRun run = StartOnPty(25, 80, {{"TERM", "dumb"}});
    ASSERT_TRUE(ReadPtyUntil(run, Landmark(kDegreesPrompt)));
    FillTerminal(run.master);
    std::string refused;  // each refused entry is answered with a few lines
    for (int entry = 0; entry < 200; ++entry) refused += "a\r";
    SendToPty(run, refused);
    std::this_thread::sleep_for(200ms);  // the program meets the full terminal
    char taken[1000];
    ASSERT_EQ(read(run.master, taken, sizeof taken), static_cast<ssize_t>(sizeof taken));
    std::this_thread::sleep_for(300ms);  // and writes into the room
    kill(run.pid, signal_number);
    int status = 0;
    EXPECT_TRUE(EndsWithinHalfAMinute(run.pid, status)) << "still blocked after 30 s";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    close(run.master);
  }
}

// A stop that comes right after a continue, while the handler of the last stop takes
// the terminal back: at every stop the terminal has its modes as before, never raw. A
// leader of its own sends the pairs as fast as it sees each stop.
TEST(TerminalStops, AStopRightAfterAContinueNeverLeavesTheTerminalRaw) {
  constexpr int kStops = 1000;
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const pid_t leader = fork();
  if (leader == 0) {
    close(master);
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    signal(SIGTTOU, SIG_IGN);
    const pid_t program = fork();
    if (program == 0) {
      setpgid(0, 0);
      tcsetpgrp(slave, getpid());
      signal(SIGTTOU, SIG_DFL);
      for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(slave, stream);
      char program_path[] = ZEPHORIN_BINARY;
      char* argv[] = {program_path, nullptr};
      char term[] = "TERM=xterm-256color";
      char* envp[] = {term, nullptr};
      execve(program_path, argv, envp);
      _exit(127);
    }
    setpgid(program, program);
    for (int waits = 0; waits < 1000; ++waits) {
      termios now{};
      tcgetattr(slave, &now);
      if ((now.c_lflag & ICANON) == 0) break;
      usleep(10'000);
    }
    int raw_stops = 0;
    for (int stop = 0; stop < kStops; ++stop) {
      kill(program, SIGCONT);
      // From at once to 0.3 ms after the continue.
      const auto until =
          std::chrono::steady_clock::now() + std::chrono::microseconds(stop % 31 * 10);
      while (std::chrono::steady_clock::now() < until) {
      }
      kill(program, SIGTSTP);
      int status = 0;
      do {
        if (waitpid(program, &status, WUNTRACED | WCONTINUED) != program) _exit(120);
      } while (!WIFSTOPPED(status));
      termios now{};
      tcgetattr(slave, &now);
      if ((now.c_lflag & ICANON) == 0) ++raw_stops;
    }
    kill(program, SIGKILL);
    kill(program, SIGCONT);
    waitpid(program, nullptr, 0);
    _exit(raw_stops < 100 ? raw_stops : 100);
  }
  close(slave);
  std::thread reader([master] {
    char buffer[4096];
    while (read(master, buffer, sizeof buffer) > 0) {
    }
  });
  int status = 0;
  waitpid(leader, &status, 0);
  reader.join();  // the read ends once no one has the terminal open
  close(master);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "stops that left the terminal raw, of " << kStops;
}

}  // namespace
