// The Windows program under wine on a pseudo-terminal, driven from the host and read
// through the test terminal: wine's console turns the cells that the program writes
// into the terminal's sequences, and the terminal's bytes into key events.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <iterator>
#include <string>

#include "platform/windows/console_title.hpp"
#include "tests/e2e/program_runs.hpp"
#include "tests/support/shown_texts.hpp"

namespace {

using namespace std::chrono_literals;

const std::string kDegrees(kDegreesPrompt);
// The window's title as wine's console passes it on to the terminal.
const std::string kTitleSet =
    "OSC 0;" + std::string(std::begin(kConsoleTitle), std::end(kConsoleTitle) - 1) + "; ";

struct ConsoleRun {
  PtyRun pty;
  termios modes_before{};
};

// Wine's console can be slow to pass on the first keys after the first screen: an x is
// typed until one shows, and Esc empties the entry again, so that every test starts at
// the first prompt with a console that takes keys.
void WaitUntilKeysArrive(ConsoleRun& run) {
  for (int tries = 0; tries < 20; ++tries) {
    const std::size_t before = run.pty.output.size();
    SendToPty(run.pty, "x");
    ReadPtyQuiet(run.pty, 500ms);
    if (run.pty.output.find('x', before) != std::string::npos) break;
  }
  SendToPty(run.pty, "\x1b");
  ReadPtyQuiet(run.pty, 500ms);
}

ConsoleRun Start(int rows = 25, int columns = 80, const Environment& environment = {}) {
  ConsoleRun run{StartOnPty(rows, columns, environment)};
  tcgetattr(run.pty.master, &run.modes_before);
  // Without the prompt's trailing blank: in the console's own colours wine erases it.
  EXPECT_TRUE(ReadPtyUntil(run.pty, Landmark(kDegreesPrompt), 30s));
  ReadPtyQuiet(run.pty, 300ms);
  WaitUntilKeysArrive(run);
  return run;
}

// One key at a time: wine tells a lone Esc from a sequence by the pause after it.
void Type(ConsoleRun& run, const std::string& keys) {
  SendToPty(run.pty, keys);
  ReadPtyQuiet(run.pty, 250ms);
}

void TypeEach(ConsoleRun& run, const std::string& characters) {
  for (const char c : characters) Type(run, std::string(1, c));
}

Emulator Shown(const ConsoleRun& run, int rows = 25, int columns = 80) {
  Emulator terminal = MakeEmulator(rows, columns);
  Feed(terminal, run.pty.output);
  return terminal;
}

// What the emulator did not take, but the window's title, which wine's console sends
// as OSC 0: the program's name for the run, the title it found at the end.
std::string ErrorsBesideTitles(const Emulator& terminal) {
  std::string errors = terminal.errors;
  for (std::size_t at; (at = errors.find("OSC 0;")) != std::string::npos;) {
    const std::size_t end = errors.find("; ", at + 6);
    errors.erase(at, end == std::string::npos ? std::string::npos : end + 2 - at);
  }
  return errors;
}

std::string Row(const Emulator& terminal, int row) {
  return TrimRight(EmulatedRowText(terminal, row));
}

int Foreground(const Emulator& terminal, int row, int column) {
  return terminal.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)]
      .foreground;
}

TEST(WindowsConsole, FirstScreenRowsAndColours) {
  ConsoleRun run = Start();
  const Emulator shown = Shown(run);
  EXPECT_EQ(ErrorsBesideTitles(shown), "");
  EXPECT_NE(shown.errors.find(kTitleSet), std::string::npos) << "the window's title";
  for (int row : {1, 2, 3, 4, 5, 7, 8, 10, 12, 24, 25}) EXPECT_EQ(Row(shown, row), "") << row;
  EXPECT_EQ(Row(shown, 6), RowText(kTitle));
  EXPECT_EQ(Row(shown, 9), RowText(kEntryHeading));
  EXPECT_EQ(Row(shown, 11), TrimRight(kDegrees));
  EXPECT_EQ(Foreground(shown, 6, 11), 93) << "yellow, colour 14";
  EXPECT_EQ(Foreground(shown, 11, 11), 93);
  // Colour 7 is the console's default pair, which wine shows in the terminal's own.
  EXPECT_EQ(Foreground(shown, 9, 11), 39);
  EXPECT_EQ(shown.row, 11);
  EXPECT_EQ(shown.column, ColumnAfter(kDegrees));
  EXPECT_TRUE(shown.cursor_visible);
  kill(run.pty.pid, SIGKILL);
  FinishPty(run.pty);
}

TEST(WindowsConsole, ADialogueWithARefusalAndTheEditingKeys) {
  ConsoleRun run = Start();
  TypeEach(run, "12");
  Type(run, "\x1b[H");   // Home
  Type(run, "\x1b[2~");  // Ins
  TypeEach(run, "3\r");
  TypeEach(run, "abc\r");
  TypeEach(run, "99");
  Type(run, "\x1b");  // Esc
  TypeEach(run,
           "45\x7f"
           "6");         // Backspace as the terminal sends it
  Type(run, "\x1b[D");   // Left
  Type(run, "\x1b[3~");  // Del
  TypeEach(run, "\r0\r");
  ASSERT_TRUE(ReadPtyUntil(run.pty, Landmark(kClosingPrompt), 10s));
  ReadPtyQuiet(run.pty, 300ms);
  const Emulator shown = Shown(run);
  EXPECT_EQ(ErrorsBesideTitles(shown), "");
  EXPECT_EQ(Row(shown, 11), kDegrees + "312");
  EXPECT_EQ(Row(shown, 12), std::string(kMinutesPrompt) + "abc");
  EXPECT_EQ(Row(shown, 13), "");
  EXPECT_EQ(Row(shown, 14), kRedoFromStartText);
  EXPECT_EQ(Row(shown, 15), std::string(kMinutesPrompt) + "4");
  EXPECT_EQ(Row(shown, 16), std::string(kSecondsPrompt) + "0");
  EXPECT_EQ(Row(shown, 21), ResultLine(" 20 ", " 48 ", " 15.997 "));
  EXPECT_EQ(Row(shown, 24), RowText(kClosingPrompt));
  Type(run, "\r");
  EXPECT_EQ(FinishPty(run.pty), 0);
  // The text stays as the record of the run, all of it in the terminal's own colours,
  // one row higher after the last line break.
  const Emulator after = Shown(run);
  EXPECT_EQ(Row(after, 5), RowText(kTitle));
  EXPECT_EQ(Row(after, 20), ResultLine(" 20 ", " 48 ", " 15.997 "));
  EXPECT_EQ(after.row, 24);
  const std::size_t titled = after.errors.find(kTitleSet);
  ASSERT_NE(titled, std::string::npos);
  EXPECT_NE(after.errors.find("OSC 0;", titled + 1), std::string::npos) << "the title given back";
  int coloured = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) coloured += Foreground(after, row, column) != 39;
  }
  EXPECT_EQ(coloured, 0) << "cells left in the dialogue's colours";
}

TEST(WindowsConsole, CtrlTShowsTheLabelsAndCtrlCEndsTheRunWithTheConsoleHandedBack) {
  ConsoleRun run = Start();
  Type(run, "\x14");  // Ctrl+T
  EXPECT_EQ(Row(Shown(run), 25), KeyLabelRow());
  Type(run, "\x14");
  EXPECT_EQ(Row(Shown(run), 25), "");
  TypeEach(run, "12");
  Type(run, "\x1b[D");
  Type(run, "\x03");  // Ctrl+C, which wine delivers to the console control handler
  ASSERT_TRUE(ReadPtyUntil(run.pty, kReturnPromptText, 10s));
  ReadPtyQuiet(run.pty, 500ms);
  Type(run, "x");
  termios modes_after{};
  EXPECT_EQ(FinishPty(run.pty, nullptr, &modes_after), 0);
  const Emulator shown = Shown(run);
  EXPECT_EQ(Row(shown, 11), kDegrees + "12" + kBreakText);
  EXPECT_EQ(Row(shown, 12), kReturnPromptText);
  EXPECT_EQ(shown.row, 13) << "the shell goes on below the report";
  EXPECT_TRUE(shown.cursor_visible);
  EXPECT_EQ(modes_after.c_lflag & (ICANON | ECHO | ISIG),
            run.modes_before.c_lflag & (ICANON | ECHO | ISIG));
}

// A character that code page 437 lacks shows as the unknown character, and the entry
// holding it is refused, as a terminal's is.
TEST(WindowsConsole, ACharacterWithoutAGlyphShowsAsTheUnknownOneAndIsRefused) {
  ConsoleRun run = Start();
  TypeEach(run, "1");
  Type(run, "\xe2\x82\xac");  // the euro sign, typed as UTF-8
  Type(run, "\r");
  ASSERT_TRUE(ReadPtyUntil(run.pty, kRedoFromStartText, 10s));
  ReadPtyQuiet(run.pty, 300ms);
  const Emulator shown = Shown(run);
  EXPECT_EQ(Row(shown, 11), kDegrees + "1\u25a0");
  EXPECT_EQ(Row(shown, 13), kRedoFromStartText);
  EXPECT_EQ(Row(shown, 14), TrimRight(kDegrees));
  kill(run.pty.pid, SIGKILL);
  FinishPty(run.pty);
}

// A console of 24 rows shows the screen's bottom 24 once the cursor is below the
// first row, with the key labels on its last row.
TEST(WindowsConsole, A24RowConsoleShowsEveryRowBelowTheFirstAndTheLabelsAtTheBottom) {
  ConsoleRun run = Start(24, 80);
  Type(run, "\x14");  // Ctrl+T
  TypeEach(run, "75");
  const Emulator shown = Shown(run, 24, 80);
  EXPECT_EQ(ErrorsBesideTitles(shown), "");
  EXPECT_EQ(Row(shown, 5), RowText(kTitle));
  EXPECT_EQ(Row(shown, 10), kDegrees + "75");
  EXPECT_EQ(Row(shown, 24), KeyLabelRow());
  EXPECT_EQ(shown.row, 10);
  EXPECT_EQ(shown.column, ColumnAfter(kDegrees + "75"));
  Type(run, "\x14");
  EXPECT_EQ(Row(Shown(run, 24, 80), 24), "");
  kill(run.pty.pid, SIGKILL);
  FinishPty(run.pty);
}

// Wine's console takes its size from the terminal when it starts and hears of no
// resize after that, so a larger console at the start stands in for one.
TEST(WindowsConsole, ALargerConsoleShowsTheScreenAtItsTopLeft) {
  ConsoleRun run = Start(30, 100);
  TypeEach(run, "75");
  const Emulator shown = Shown(run, 30, 100);
  EXPECT_EQ(ErrorsBesideTitles(shown), "");
  EXPECT_EQ(Row(shown, 6), RowText(kTitle));
  EXPECT_EQ(Row(shown, 11), kDegrees + "75");
  for (int row : {12, 25, 26, 30}) EXPECT_EQ(Row(shown, row), "") << row;
  EXPECT_EQ(shown.row, 11);
  EXPECT_EQ(shown.column, ColumnAfter(kDegrees + "75"));
  kill(run.pty.pid, SIGKILL);
  FinishPty(run.pty);
}

// NO_COLOR: the same dialogue with every cell in the console's own attribute, which
// wine shows in the terminal's own colours.
TEST(WindowsConsole, NoColorDrawsEveryCellInTheConsolesOwnAttribute) {
  ConsoleRun run = Start(25, 80, {{"NO_COLOR", "1"}});
  TypeEach(run, "45\r30\r15\r");
  ASSERT_TRUE(ReadPtyUntil(run.pty, Landmark(kClosingPrompt), 10s));
  ReadPtyQuiet(run.pty, 300ms);
  const Emulator shown = Shown(run);
  EXPECT_EQ(ErrorsBesideTitles(shown), "");
  EXPECT_EQ(Row(shown, 6), RowText(kTitle));
  EXPECT_EQ(Row(shown, 13), std::string(kSecondsPrompt) + "15");
  EXPECT_EQ(Row(shown, 18), ResultLine(" 3 ", " 2 ", " 1 "));
  EXPECT_EQ(Row(shown, 21), RowText(kClosingPrompt));
  EXPECT_EQ(shown.row, 21);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const EmulatedCell& cell = shown.cells[row - 1][column - 1];
      ASSERT_EQ(cell.foreground * 100 + cell.background, 3949) << row << "," << column;
    }
  }
  Type(run, "\r");
  EXPECT_EQ(FinishPty(run.pty), 0);
}

}  // namespace
