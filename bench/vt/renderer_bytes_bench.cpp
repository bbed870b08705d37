// Bytes the terminal receives per flush for the dialogue's screens and for line
// editing, measured on an 80x25 pseudo-terminal for a terminal with background colour
// erase and one without: a child process runs the screen
// operations with the renderer bound to the pty as its terminal, and the parent answers
// the start's question as that terminal does and counts what arrives between flushes. Also the time
// of rendering in-process.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/both_terminals.hpp"
#include "console/screen_output.hpp"
#include "platform/screen.hpp"
#include "platform/terminal.hpp"
#include "tests/support/dialogue_first_screen.hpp"
#include "vt/terminal_renderer.hpp"
#include "vt/vt_terminal.hpp"

namespace {

// Ends each flush in the byte stream; terminals ignore an OSC they do not know, and
// the parent does not count it.
constexpr std::string_view kFlushMark = "\x1b]zephorin-flush\a";

struct Step {
  const char* name;
  std::function<void()> run;
};

void Type(const std::string& text) {
  for (const char c : text) WriteCharacter(static_cast<std::uint8_t>(c));
}

// The line editor's way: the text from the changed place to its end written again,
// a blank where the text got shorter, the cursor shown at the editing place.
struct Entry {
  std::string text;
  int start_column = 23;
  int index = 0;
  CursorShape shape = CursorShape::Normal;
};
Entry entry;

void ShowEntry(int changed_from, std::size_t old_length) {
  SetCursorPosition(11, entry.start_column + changed_from);
  Type(entry.text.substr(static_cast<std::size_t>(changed_from)));
  if (old_length > entry.text.size()) Type(std::string(old_length - entry.text.size(), ' '));
  SetCursorPosition(11, entry.start_column + entry.index);
  ShowCursor(entry.shape);
}

void TypeKey(char key) {
  const std::size_t old_length = entry.text.size();
  entry.text.insert(entry.text.begin() + entry.index, key);
  ++entry.index;
  ShowEntry(entry.index - 1, old_length);
}

void Backspace() {
  const std::size_t old_length = entry.text.size();
  --entry.index;
  entry.text.erase(entry.text.begin() + entry.index);
  ShowEntry(entry.index, old_length);
}

void MoveCursor(int index) {
  entry.index = index;
  SetCursorPosition(11, entry.start_column + index);
  ShowCursor(entry.shape);
}

std::vector<Step> DialogueSteps() {
  std::vector<Step> steps;
  steps.push_back({"first_screen", [] {
                     TakeNoteOfScreen();
                     EnterRawMode();
                     ClearScreen();
                     DrawDialogueFirstScreen();
                     SetEntryEcho(true);
                     ShowCursor(CursorShape::Normal);
                   }});
  for (int i = 0; i < 30; ++i) {
    steps.push_back({"typed_at_end", [i] { TypeKey(static_cast<char>('0' + i % 10)); }});
  }
  steps.push_back({"home", [] { MoveCursor(0); }});
  steps.push_back({"insert_key", [] {
                     entry.shape = CursorShape::Insert;
                     ShowCursor(entry.shape);
                   }});
  for (int i = 0; i < 5; ++i) steps.push_back({"inserted_at_start", [] { TypeKey('x'); }});
  steps.push_back({"end", [] { MoveCursor(static_cast<int>(entry.text.size())); }});
  for (int i = 0; i < 10; ++i) steps.push_back({"backspace_at_end", [] { Backspace(); }});
  steps.push_back({"backspace_inside", [] {
                     MoveCursor(5);
                     Backspace();
                   }});
  steps.push_back({"fill_text_area", [] {
                     SetEntryEcho(false);
                     LineBreak();
                     for (int row = 12; row <= 24; ++row) {
                       PrintText("  line " + std::to_string(row), ItemEnd::EndOfLine);
                     }
                     PrintText("last row", ItemEnd::Semicolon);
                     ShowCursor(CursorShape::Normal);
                   }});
  steps.push_back({"scrolling_line_break", [] {
                     LineBreak();
                     ShowCursor(CursorShape::Normal);
                   }});
  return steps;
}

// What each terminal measured says to the start's question: xterm its shape and colour,
// tmux and urxvt their attributes alone.
std::string_view AnswerOf(std::string_view term) {
  if (term.starts_with("xterm")) {
    return "\x1bP1$r2 "
           "q\x1b\\\x1b]12;rgb:0000/0000/0000\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
  }
  return "\x1b[?1;2c";
}

// Bytes of each step's flush, in order; empty when the pty could not be set up.
std::vector<std::size_t> MeasureOnPty(const std::vector<Step>& steps, const char* term) {
  winsize size = {};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return {};
  if (pid == 0) {
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("TERM", term, 1);
    for (const Step& step : steps) {
      step.run();
      FlushDisplay();
      WriteTerminal(kFlushMark);
    }
    RestoreTerminal();
    _exit(0);
  }
  std::vector<std::size_t> counts;
  std::string pending;
  bool answered = false;
  char buffer[4096];
  while (counts.size() < steps.size()) {
    pollfd waiting = {master, POLLIN, 0};
    if (poll(&waiting, 1, 5000) <= 0) break;
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(got));
    if (!answered && pending.find("\x1b[c") != std::string::npos) {
      const std::string_view answer = AnswerOf(term);
      answered = write(master, answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
    }
    for (std::size_t mark = pending.find(kFlushMark); mark != std::string::npos;
         mark = pending.find(kFlushMark)) {
      counts.push_back(mark);
      pending.erase(0, mark + kFlushMark.size());
    }
  }
  close(master);
  waitpid(pid, nullptr, 0);
  return counts;
}

// term: the terminfo entry the child's renderer works with.
void BM_BytesPerFlushOnPty(benchmark::State& state, const char* term) {
  const std::vector<Step> steps = DialogueSteps();
  std::vector<std::size_t> counts;
  for (auto _ : state) counts = MeasureOnPty(steps, term);
  if (counts.size() != steps.size()) {
    state.SkipWithError("the pseudo-terminal did not deliver every flush");
    return;
  }
  struct Figure {
    double total = 0;
    double most = 0;
    int flushes = 0;
  };
  std::vector<std::pair<std::string, Figure>> figures;
  double editing_total = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string name = steps[i].name;
    auto found = std::find_if(figures.begin(), figures.end(),
                              [&name](const auto& figure) { return figure.first == name; });
    if (found == figures.end()) {
      figures.push_back({name, {}});
      found = figures.end() - 1;
    }
    const auto bytes = static_cast<double>(counts[i]);
    found->second.total += bytes;
    found->second.most = std::max(found->second.most, bytes);
    ++found->second.flushes;
    const bool editing = name == "typed_at_end" || name == "home" || name == "insert_key" ||
                         name == "inserted_at_start" || name == "end" || name == "backspace_at_end";
    if (editing) editing_total += bytes;
  }
  for (const auto& [name, figure] : figures) {
    state.counters[name] = figure.total / figure.flushes;
    if (figure.flushes > 1) state.counters[name + "_max"] = figure.most;
  }
  state.counters["edit_sequence_total"] = editing_total;
}
BENCHMARK_ON_BOTH_TERMINALS(BM_BytesPerFlushOnPty);
// What drawing the cursor into its cell costs where the terminal's own may not show.
BENCHMARK_CAPTURE(BM_BytesPerFlushOnPty, rxvt_unicode_256color_drawn_cursor,
                  "rxvt-unicode-256color")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The time to work out one typed character's difference on a full screen.
void BM_RenderTypedCharacter(benchmark::State& state) {
  TakeNoteOfScreen({80, 25}, {true, true});
  ClearScreen();
  ResetRenderer({25, 80, true, ReadTerminalCapabilities("xterm-256color")});
  for (int row = 1; row <= 24; ++row) {
    SetForeground(row % 16);
    PrintText(std::string(79, static_cast<char>('A' + row)), ItemEnd::EndOfLine);
  }
  std::string bytes;
  RenderDisplay(Display(), bytes);
  SetCursorPosition(24, 1);
  int column = 1;
  for (auto _ : state) {
    SetCursorPosition(24, column);
    WriteCharacter(static_cast<std::uint8_t>('a' + column % 26));
    ShowCursor(CursorShape::Normal);
    bytes.clear();
    RenderDisplay(Display(), bytes);
    benchmark::DoNotOptimize(bytes.data());
    column = column % 79 + 1;
  }
}
BENCHMARK(BM_RenderTypedCharacter);

}  // namespace

BENCHMARK_MAIN();
