// The whole program on a terminal: in tmux, whose screen shows what a user sees, and
// on a pseudo-terminal of our own, whose bytes and modes the test reads directly.
//
// Its divisions, in order: the rows and columns of the dialogue; in tmux, a run, typed
// ahead, refused, wrapping, the label row, unknown bytes and the break; on a pty of our
// own, Ctrl+C and the stops from outside.
#include <gtest/gtest.h>
#include <termios.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "program_runs.hpp"
#include "tests/support/shown_texts.hpp"

namespace {

using Rows = std::vector<std::string>;

const std::string kDegrees(kDegreesPrompt);
// The entry's first column after the degrees prompt, and the characters that fit on
// the prompt's row of 80.
const int kEntryColumn = ColumnAfter(kDegrees);
const int kRoomOnPromptRow = 80 - static_cast<int>(kDegrees.size());

// Row r (from 1) without its trailing blanks.
std::string Row(const Rows& rows, int r) {
  return TrimRight(rows[static_cast<std::size_t>(r - 1)]);
}

bool RowIs(TmuxRun& tmux, int r, const std::string& text) {
  return tmux.WaitFor([&](const Rows& rows) { return Row(rows, r) == text; });
}

std::string Digits(int count) {
  std::string digits;
  for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + (i + 1) % 10);
  return digits;
}

// The rows of the entries 45, 30 and 15 and of their result.
void ExpectEntriesAndResult(const Rows& rows) {
  EXPECT_EQ(Row(rows, 11), kDegrees + "45");
  EXPECT_EQ(Row(rows, 12), std::string(kMinutesPrompt) + "30");
  EXPECT_EQ(Row(rows, 13), std::string(kSecondsPrompt) + "15");
  EXPECT_EQ(Row(rows, 18), ResultLine(" 3 ", " 2 ", " 1 "));
}

// Enter on the closing prompt ends the run with exit code 0.
void EndWithEnter(TmuxRun& tmux) {
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor([&](const Rows&) { return tmux.ExitCode() >= 0; }));
  EXPECT_EQ(tmux.ExitCode(), 0);
}

TEST(TerminalRun, LayoutRowsAndColoursOfARun) {
  TmuxRun tmux;
  ASSERT_TRUE(RowIs(tmux, 11, TrimRight(kDegrees)));
  tmux.Literal("45");
  tmux.Keys({"Enter"});
  tmux.Literal("30");
  tmux.Keys({"Enter"});
  tmux.Literal("15");
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitForText(Landmark(kClosingPrompt)));
  const Rows rows = tmux.Rows();
  for (int r : {1, 2, 3, 4, 5, 7, 8, 10, 14, 15, 17, 19, 20, 22}) EXPECT_EQ(Row(rows, r), "") << r;
  EXPECT_EQ(Row(rows, 6), RowText(kTitle));
  EXPECT_EQ(Row(rows, 9), RowText(kEntryHeading));
  EXPECT_EQ(Row(rows, 16), RowText(kResultHeading));
  ExpectEntriesAndResult(rows);
  EXPECT_EQ(Row(rows, 21), RowText(kClosingPrompt));
  EXPECT_EQ(tmux.Cursor(), std::make_pair(ColumnAfter(RowText(kClosingPrompt)), 21));
  // Yellow (bright, 93) for the title, the entries and the result; light grey (37)
  // for the headings and the closing prompt; black behind every cell, although tmux
  // erases in its own background.
  const Emulator shown = tmux.Shown();
  const auto text_foreground = [&shown](int r) {
    for (const EmulatedCell& cell : shown.cells[static_cast<std::size_t>(r - 1)]) {
      if (cell.glyph != U' ') return cell.foreground;
    }
    return 0;
  };
  for (int r : {6, 11, 12, 13, 18}) EXPECT_EQ(text_foreground(r), 93) << r;
  for (int r : {9, 16, 21}) EXPECT_EQ(text_foreground(r), 37) << r;
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      ASSERT_EQ(shown.cells[r - 1][c - 1].background, 40) << r << "," << c;
    }
  }
  EndWithEnter(tmux);
}

TEST(TerminalRun, KeysTypedAheadServeTheFollowingEntries) {
  TmuxRun tmux;
  ASSERT_TRUE(RowIs(tmux, 11, TrimRight(kDegrees)));
  tmux.Keys({"45", "Enter", "30", "Enter", "15", "Enter"});
  ASSERT_TRUE(RowIs(tmux, 21, RowText(kClosingPrompt)));
  ExpectEntriesAndResult(tmux.Rows());
  EndWithEnter(tmux);
}

TEST(TerminalRun, RefusedEntriesAreAnsweredAndAskedAgain) {
  TmuxRun tmux;
  ASSERT_TRUE(RowIs(tmux, 11, TrimRight(kDegrees)));
  tmux.Literal("abc");
  tmux.Keys({"Enter"});
  ASSERT_TRUE(RowIs(tmux, 14, TrimRight(kDegrees)));
  tmux.Literal("1E39");
  tmux.Keys({"Enter"});
  ASSERT_TRUE(RowIs(tmux, 18, TrimRight(kDegrees)));
  const Rows rows = tmux.Rows();
  EXPECT_EQ(Row(rows, 11), kDegrees + "abc");
  EXPECT_EQ(Row(rows, 12), "");
  EXPECT_EQ(Row(rows, 13), kRedoFromStartText);
  EXPECT_EQ(Row(rows, 14), kDegrees + "1E39");
  EXPECT_EQ(Row(rows, 15), "");
  EXPECT_EQ(Row(rows, 16), Message(MessageGroup::NumberedError, 6));
  EXPECT_EQ(Row(rows, 17), kRedoFromStartText);
  EXPECT_EQ(tmux.Cursor(), std::make_pair(kEntryColumn, 18));
}

TEST(TerminalRun, AnEntryWrapsOntoTheNextRow) {
  TmuxRun tmux;
  ASSERT_TRUE(RowIs(tmux, 11, TrimRight(kDegrees)));
  const std::string text = Digits(100);
  tmux.Literal(text);
  const auto on_prompt_row = static_cast<std::size_t>(kRoomOnPromptRow);
  ASSERT_TRUE(RowIs(tmux, 12, text.substr(on_prompt_row)));
  EXPECT_EQ(Row(tmux.Rows(), 11), kDegrees + text.substr(0, on_prompt_row));
  EXPECT_EQ(tmux.Cursor(), std::make_pair(ColumnAfter(text.substr(on_prompt_row)), 12));
  tmux.Keys({"Home"});
  ASSERT_TRUE(
      tmux.WaitFor([&](const Rows&) { return tmux.Cursor() == std::make_pair(kEntryColumn, 11); }));
  // Enter away from the end: the line break starts after the text's last row.
  tmux.Keys({"Enter"});
  ASSERT_TRUE(RowIs(tmux, 16, TrimRight(kDegrees)));
  const Rows rows = tmux.Rows();
  EXPECT_EQ(Row(rows, 12), text.substr(on_prompt_row));
  EXPECT_EQ(Row(rows, 13), "");
  EXPECT_EQ(Row(rows, 14), Message(MessageGroup::NumberedError, 6));
  EXPECT_EQ(Row(rows, 15), kRedoFromStartText);
}

TEST(TerminalRun, AFullRowShowsTheCursorOnTheNextRow) {
  TmuxRun tmux;
  ASSERT_TRUE(RowIs(tmux, 11, TrimRight(kDegrees)));
  const std::string text = Digits(kRoomOnPromptRow);
  tmux.Literal(text);
  ASSERT_TRUE(RowIs(tmux, 11, kDegrees + text));
  ASSERT_TRUE(tmux.WaitFor([&](const Rows&) { return tmux.Cursor() == std::make_pair(1, 12); }));
  tmux.Keys({"Enter"});
  ASSERT_TRUE(RowIs(tmux, 16, TrimRight(kDegrees)));
  const Rows rows = tmux.Rows();
  EXPECT_EQ(Row(rows, 12), "");
  EXPECT_EQ(Row(rows, 13), "");
  EXPECT_EQ(Row(rows, 14), Message(MessageGroup::NumberedError, 6));
}

TEST(TerminalRun, CtrlTShowsAndRemovesTheLabelRow) {
  TmuxRun tmux;
  ASSERT_TRUE(RowIs(tmux, 11, TrimRight(kDegrees)));
  tmux.Literal("12");
  tmux.Keys({"C-t"});
  ASSERT_TRUE(RowIs(tmux, 25, KeyLabelRow()));
  EXPECT_EQ(Row(tmux.Rows(), 11), kDegrees + "12");
  EXPECT_EQ(tmux.Cursor(), std::make_pair(ColumnAfter(kDegrees + "12"), 11));
  tmux.Keys({"C-t"});
  ASSERT_TRUE(RowIs(tmux, 25, ""));
  EXPECT_EQ(Row(tmux.Rows(), 11), kDegrees + "12");
  tmux.Keys({"Enter"});
  ASSERT_TRUE(RowIs(tmux, 12, RowText(kMinutesPrompt)));
}

TEST(TerminalRun, UnknownSequencesAndBytesNeverShowRaw) {
  TmuxRun tmux;
  ASSERT_TRUE(RowIs(tmux, 11, TrimRight(kDegrees)));
  // An unknown CSI, a private report, F1, a heart in UTF-8, a sequence longer than
  // any key's, then 1, an e acute, Ctrl+A.
  tmux.Bytes("\x1b[1;2;3X\x1b[?6c\x1bOP\xe2\x99\xa5\x1b[" + std::string(300, '4') + "~" +
             "1\xc3\xa9\x01");
  ASSERT_TRUE(tmux.WaitFor([](const Rows& rows) { return rows[10].size() > kDegrees.size() + 1; }));
  const std::string row = Row(tmux.Rows(), 11);
  EXPECT_EQ(row.substr(0, kDegrees.size() + 1), kDegrees + "1");
  EXPECT_EQ(row.find_first_of("[X~4"), std::string::npos) << row;
  tmux.Keys({"Enter"});
  ASSERT_TRUE(RowIs(tmux, 13, kRedoFromStartText));
}

TEST(TerminalRun, BreakStandsAfterTheTextNotAtTheCursor) {
  TmuxRun tmux;
  ASSERT_TRUE(RowIs(tmux, 11, TrimRight(kDegrees)));
  tmux.Literal("12");
  tmux.Keys({"Left", "Left", "C-c"});
  ASSERT_TRUE(RowIs(tmux, 12, kReturnPromptText));
  EXPECT_EQ(Row(tmux.Rows(), 11), kDegrees + "12" + kBreakText);
  // Keys during the prompt's pause do not answer it: press until one does.
  for (int i = 0; i < 20 && tmux.ExitCode() < 0; ++i) {
    tmux.Keys({"x"});
    tmux.WaitFor([&](const Rows&) { return tmux.ExitCode() >= 0; }, std::chrono::milliseconds(300));
  }
  EXPECT_EQ(tmux.ExitCode(), 0);
}

TEST(TerminalRun, CtrlCEndsTheRunAndTheTerminalIsGivenBack) {
  PtyRun pty = StartOnPty(25, 80);
  ASSERT_TRUE(ReadPtyUntil(pty, Landmark(kDegreesPrompt)));
  ReadPtyQuiet(pty, std::chrono::milliseconds(100));
  termios waiting{};
  ASSERT_EQ(tcgetattr(pty.master, &waiting), 0);
  EXPECT_EQ(waiting.c_lflag & (ICANON | ECHO | ISIG), 0u) << "keys arrive one by one, unechoed";
  SendToPty(pty, "12\x1b[D\x1b[D\x03");
  ASSERT_TRUE(ReadPtyUntil(pty, kReturnPromptText));
  EXPECT_NE(pty.output.find(kBreakText), std::string::npos);
  // Keys during the prompt's pause do not answer it: press a few, spaced out.
  for (int i = 0; i < 5; ++i) {
    SendToPty(pty, "x");
    ReadPtyQuiet(pty, std::chrono::milliseconds(200));
  }
  termios after{};
  EXPECT_EQ(FinishPty(pty, nullptr, &after), 0);
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), static_cast<tcflag_t>(ICANON | ECHO | ISIG));
  EXPECT_NE(after.c_iflag & ICRNL, 0u);
}

// forkpty leaves the program's process group orphaned: a stop signal sent to it stops
// nothing, and the run goes on holding its terminal, raw and drawn on.
TEST(TerminalRun, AStopThatDoesNotHappenKeepsTheTerminal) {
  PtyRun pty = StartOnPty(25, 80);
  ASSERT_TRUE(ReadPtyUntil(pty, Landmark(kDegreesPrompt)));
  ReadPtyQuiet(pty, std::chrono::milliseconds(100));
  kill(pty.pid, SIGTSTP);
  // The handler gives the modes back, then the run takes them again.
  bool raw_again = false;
  for (int tries = 0; tries < 50 && !raw_again; ++tries) {
    ReadPtyQuiet(pty, std::chrono::milliseconds(100));
    termios modes{};
    raw_again = tcgetattr(pty.master, &modes) == 0 && (modes.c_lflag & (ICANON | ECHO | ISIG)) == 0;
  }
  EXPECT_TRUE(raw_again);
  SendToPty(pty, "10\r");
  EXPECT_TRUE(ReadPtyUntil(pty, Landmark(kMinutesPrompt)));
  SendToPty(pty, "20\r30\r");
  ASSERT_TRUE(ReadPtyUntil(pty, Landmark(kClosingPrompt)));
  SendToPty(pty, "\r");
  EXPECT_EQ(FinishPty(pty), 0);
}

// A stop from outside (and the continue after it) while typed-ahead keys are worked
// through lands between keys, inside a frame, at a refused entry: wherever it lands,
// the run goes on with its terminal raw, draws nothing in the modes that the stop gave
// back, and gives the terminal back whole at the end; a Ctrl+C typed just after it is
// the break key, not a signal.
TEST(TerminalRun, AStopInTheTypeAheadTakesTheTerminalBackWhereverItLands) {
  constexpr int kTries = 24;
  std::string type_ahead;
  for (int i = 0; i < 30; ++i) type_ahead += "abc\r";
  for (int attempt = 0; attempt < kTries; ++attempt) {
    const bool with_break = attempt % 2 == 1;
    const auto delay = std::chrono::microseconds(3500 * attempt / kTries);
    SCOPED_TRACE(std::to_string(delay.count()) + " us" + (with_break ? ", Ctrl+C" : ""));
    PtyRun pty = StartOnPty(25, 80);
    ASSERT_TRUE(ReadPtyUntil(pty, Landmark(kDegreesPrompt)));
    ReadPtyQuiet(pty, std::chrono::milliseconds(100));
    const std::size_t start = pty.output.size();
    SendToPty(pty, type_ahead + (with_break ? "" : "45\r30\r15\r\r"));
    const auto stop_at = std::chrono::steady_clock::now() + delay;
    while (std::chrono::steady_clock::now() < stop_at) {
    }
    kill(pty.pid, SIGTSTP);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    kill(pty.pid, SIGCONT);
    if (with_break) {
      // Typed once the run has gone on: until it is scheduled again the modes are the
      // ones the stop gave back, and a key is the line discipline's (under an emulator
      // that can take a while).
      bool raw_again = false;
      for (int tries = 0; tries < 500 && !raw_again; ++tries) {
        termios modes{};
        raw_again = tcgetattr(pty.master, &modes) == 0 && (modes.c_lflag & ISIG) == 0;
        if (!raw_again) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ASSERT_TRUE(raw_again);
      SendToPty(pty, "\x03");
      ASSERT_TRUE(ReadPtyUntil(pty, kReturnPromptText));
      for (int i = 0; i < 10; ++i) {
        SendToPty(pty, "x");
        ReadPtyQuiet(pty, std::chrono::milliseconds(100));
      }
    }
    termios after{};
    EXPECT_EQ(FinishPty(pty, nullptr, &after), 0);
    const std::string drawn = pty.output.substr(start);
    EXPECT_EQ(drawn.find("\r\r\n"), std::string::npos) << "drawn in cooked mode";
    EXPECT_NE(drawn.find(with_break ? kBreakText : Landmark(kHoursUnit)), std::string::npos);
    Emulator shown = MakeEmulator(25, 80);
    Feed(shown, pty.output);
    EXPECT_EQ(shown.pen.foreground, 39);
    EXPECT_TRUE(shown.cursor_visible);
    EXPECT_EQ(shown.region_bottom, 25);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), static_cast<tcflag_t>(ICANON | ECHO | ISIG));
  }
}

}  // namespace
