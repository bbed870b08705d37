// The whole program on pseudo-terminals of several kinds, as their terminfo entries
// and locales describe them: what the program sends is read through the test terminal.
//
// Its divisions, in order: the run on a pty and what it shows; black cells, short
// terminals, bells, characters beyond ASCII, st's keys; terminals drawn on as a stream,
// hand-made entries and none read in a pipeline; colours and NO_COLOR; the cursor's
// colour and shape of each kind, asked at the start and given back; no byte from
// outside reaching any terminal as a control byte.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "program_runs.hpp"
#include "tests/support/shown_texts.hpp"
#include "tests/support/terminal_emulator.hpp"
#include "tests/support/terminfo_entries.hpp"

namespace {

using std::chrono::milliseconds;

const std::string kLabels = KeyLabelRow();

// The run on a pty of rows x 80, up to its first prompt.
PtyRun StartRun(int rows, const Environment& environment) {
  PtyRun run = StartOnPty(rows, 80, environment);
  EXPECT_TRUE(ReadPtyUntil(run, Landmark(kDegreesPrompt)));
  ReadPtyQuiet(run, milliseconds(150));
  return run;
}

// Sends keys and waits until the answer is complete.
void Send(PtyRun& run, const std::string& keys) {
  SendToPty(run, keys);
  ReadPtyQuiet(run, milliseconds(150));
}

// Everything sent so far, played on a terminal of that size.
Emulator Played(const PtyRun& run, int rows, bool background_erase) {
  Emulator terminal = MakeEmulator(rows, 80);
  terminal.background_erase = background_erase;
  Feed(terminal, run.output);
  return terminal;
}

// Ends the run by a break and a key of the return prompt; the exit code.
int EndRun(PtyRun& run) {
  Send(run, "\x03");
  for (int i = 0; i < 10; ++i) Send(run, "x");
  return FinishPty(run);
}

// Every cell of the screen black, on terminals whose erase does and does not give the
// current background; the text in its colours; the label row shown by Ctrl+T.
TEST(TerminalKinds, BlackBehindEveryCellWithAndWithoutBackgroundErase) {
  for (const auto& [entry, erase] : {std::pair{"xterm-256color", true}, {"tmux-256color", false}}) {
    SCOPED_TRACE(entry);
    PtyRun run = StartRun(25, {{"TERM", entry}, {"LC_ALL", "C.UTF-8"}});
    Send(run, "12\x14");
    const Emulator terminal = Played(run, 25, erase);
    EXPECT_EQ(terminal.errors, "");
    EXPECT_EQ(TrimRight(EmulatedRowText(terminal, 11)), std::string(kDegreesPrompt) + "12");
    EXPECT_EQ(TrimRight(EmulatedRowText(terminal, 25)), kLabels);
    EXPECT_EQ(terminal.cells[5][10].foreground, 93);
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        ASSERT_EQ(terminal.cells[row - 1][column - 1].background, 40) << row << "," << column;
      }
    }
    EXPECT_EQ(EndRun(run), 0);
  }
}

// An 80x24 terminal shows the model's 24 bottom rows: the dialogue and the label row.
TEST(TerminalKinds, ShortTerminalShowsTheLabelRowOnItsBottomRow) {
  PtyRun run = StartRun(24, {});
  Send(run, "12\x14");
  const Emulator terminal = Played(run, 24, true);
  EXPECT_EQ(terminal.errors, "");
  EXPECT_EQ(TrimRight(EmulatedRowText(terminal, 5)), RowText(kTitle));
  EXPECT_EQ(TrimRight(EmulatedRowText(terminal, 10)), std::string(kDegreesPrompt) + "12");
  EXPECT_EQ(TrimRight(EmulatedRowText(terminal, 24)), kLabels);
  EXPECT_EQ(terminal.row, 10);
  EXPECT_EQ(terminal.column, ColumnAfter(std::string(kDegreesPrompt) + "12"));
  EXPECT_EQ(EndRun(run), 0);
}

TEST(TerminalKinds, EachBellOfOneReadRings) {
  PtyRun run = StartRun(25, {});
  SendToPty(run, "\x1b[A\x1b[A\x1b[A\x1b[A\x1b[A");  // five Up keys in one read
  const std::string answer = ReadPtyQuiet(run, milliseconds(150));
  EXPECT_EQ(std::count(answer.begin(), answer.end(), '\a'), 5);
  EXPECT_EQ(EndRun(run), 0);
}

// A character that is no digit never vanishes from the entry: the entry is refused.
TEST(TerminalKinds, CharactersBeyondAsciiAreTypedInEveryLocale) {
  const struct {
    const char* locale;
    std::string typed;
  } cases[] = {
      {"C",
       "1\xe9"
       "2"},  // Latin-1 e acute, as xterm sends it there
      {"C.UTF-8",
       "1\xe2\x82\xac"
       "2"},  // the euro sign has no glyph
      {"C.UTF-8",
       "1\xe9"
       "2"},  // not UTF-8
      {"en_US.UTF-8",
       "1\xc3\xa9"
       "2"},  // a UTF-8 locale this system may lack
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.locale + (" " + test.typed));
    PtyRun run = StartRun(25, {{"LANG", test.locale}});
    Send(run, test.typed + "\r");
    EXPECT_NE(run.output.find(kRedoFromStartText), std::string::npos);
    EXPECT_EQ(EndRun(run), 0);
  }
}

// st sends CSI 4 h for Ins and CSI P for Del until keypad transmit mode is on.
TEST(TerminalKinds, StKeysInBothKeypadModes) {
  PtyRun run = StartRun(25, {{"TERM", "st-256color"}});
  const auto entry_row = [&run] { return TrimRight(EmulatedRowText(Played(run, 25, true), 11)); };
  Send(run,
       "12\x1b[H\x1b[4h"
       "3");
  EXPECT_EQ(entry_row(), std::string(kDegreesPrompt) + "312");
  Send(run, "\x1b[P");
  EXPECT_EQ(entry_row(), std::string(kDegreesPrompt) + "32");
  Send(run, "\x1b[3~");
  EXPECT_EQ(entry_row(), std::string(kDegreesPrompt) + "3");
  const Emulator terminal = Played(run, 25, true);
  EXPECT_EQ(terminal.errors, "");
  EXPECT_TRUE(terminal.keypad_application);
  EXPECT_TRUE(terminal.cursor_keys_application);
  EXPECT_EQ(EndRun(run), 0);
  const Emulator after = Played(run, 25, true);
  EXPECT_FALSE(after.keypad_application);
  EXPECT_FALSE(after.cursor_keys_application);
}

// A terminal that cannot place the cursor, or not with the renderer's sequence (vt52's
// ESC Y, adm3a's ESC =), gets the text as a stream would, without one escape sequence;
// LF serves as Enter; the modes are given back as they were.
TEST(TerminalKinds, TerminalsWithoutTheRenderersCursorAddressingGetNoEscapeSequence) {
  termios fresh{};
  {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    tcgetattr(slave, &fresh);
    close(master);
    close(slave);
  }
  for (const char* entry : {"dumb", "vt52", "adm3a"}) {
    SCOPED_TRACE(entry);
    PtyRun run = StartOnPty(25, 80, {{"TERM", entry}});
    ASSERT_TRUE(ReadPtyUntil(run, Landmark(kDegreesPrompt)));
    for (const char* line : {"45\r", "30\n", "15\r", "\r"}) Send(run, line);
    termios after{};
    EXPECT_EQ(FinishPty(run, nullptr, &after), 0);
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
    EXPECT_NE(run.output.find(ResultLine(" 3 ", " 2 ", " 1 ") + "\r\n"), std::string::npos);
    EXPECT_EQ(after.c_iflag, fresh.c_iflag);
    EXPECT_EQ(after.c_oflag, fresh.c_oflag);
    EXPECT_EQ(after.c_lflag, fresh.c_lflag);
    EXPECT_EQ(after.c_cflag, fresh.c_cflag);
  }
}

// A hand-made entry whose keypad and cursor strings take parameters: they are never
// sent, and no part of a string's parameter language reaches the screen.
TEST(TerminalKinds, StringsOfAHandMadeEntryAreSentOnlyExpanded) {
  const CompiledEntries entries(
      "zhand|made for the test,\n"
      "\tcup=\\E[%i%p1%d;%p2%dH, smkx=\\E[?1h%p1%s, rmkx=\\E[?1l%p1%s, Se=\\E[%p1%d q,\n");
  ASSERT_FALSE(entries.folder.empty());
  PtyRun run = StartRun(25, {{"TERM", "zhand"}, {"TERMINFO", entries.folder}});
  Send(run, "12");
  EXPECT_EQ(EndRun(run), 0);
  const Emulator terminal = Played(run, 25, false);
  EXPECT_EQ(terminal.errors, "");
  EXPECT_EQ(run.output.find('%'), std::string::npos);
  EXPECT_EQ(run.output.find("\x1b[?1h"), std::string::npos);
  // No shape sequence (CSI n SP q): every " q" is the start's question, a DCS string.
  for (std::size_t at = run.output.find(" q"); at != std::string::npos;
       at = run.output.find(" q", at + 1)) {
    EXPECT_EQ(run.output.rfind("\x1bP$q", at), at - 4) << at;
  }
}

// In a pipeline the terminal's entry is never read: here it is a FIFO that nobody
// writes, so reading it would hang the run until the time limit ends it (124).
TEST(TerminalKinds, NoEntryIsReadWhenNeitherStreamIsATerminal) {
  const CompiledEntries entries("zdumb|made for the test,\n\tam,\n");
  ASSERT_FALSE(entries.folder.empty());
  const std::string fifo = entries.folder + "/z/zfifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string output = entries.folder + "/output";
  const std::string command = "printf '45\\r30\\r15\\r\\r' | TERMINFO='" + entries.folder +
                              "' TERM=zfifo timeout 20 " ZEPHORIN_BINARY " > '" + output + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(ReadFile(output).find(ResultLine(" 3 ", " 2 ", " 1 ")), std::string::npos);
}

// Every SGR in the bytes is the reset: no colour is ever set.
void ExpectOnlyTheResetSgr(const std::string& output) {
  for (std::size_t at = output.find("\x1b["); at != std::string::npos;
       at = output.find("\x1b[", at + 2)) {
    const std::size_t end = output.find_first_not_of("0123456789;?", at + 2);
    if (end != std::string::npos && output[end] == 'm') {
      EXPECT_EQ(output.substr(at, end - at + 1), "\x1b[0m");
    }
  }
}

// vt100 and vt220 have no colours: the only SGR sent is the reset.
TEST(TerminalKinds, NoColourSequencesWithoutColours) {
  for (const char* entry : {"vt100", "vt220"}) {
    SCOPED_TRACE(entry);
    PtyRun run = StartRun(24, {{"TERM", entry}});
    Send(run, "12");
    const Emulator terminal = Played(run, 24, false);
    EXPECT_EQ(terminal.errors, "");
    EXPECT_EQ(TrimRight(EmulatedRowText(terminal, 10)), std::string(kDegreesPrompt) + "12");
    EXPECT_EQ(EndRun(run), 0);
    ExpectOnlyTheResetSgr(run.output);
  }
}

// A whole dialogue, seen in the middle of the seconds entry in insert mode and after
// the end.
struct DialogueSeen {
  Emulator during;
  Emulator after;
  std::string output;
  int exit_code;
};

DialogueSeen SeeDialogue(const Environment& environment) {
  PtyRun run = StartRun(25, environment);
  Send(run, "45\r30\r1\x1b[2~");  // Ins
  const Emulator during = Played(run, 25, true);
  Send(run, "5\r");
  SendToPty(run, "\r");
  const int exit_code = FinishPty(run);
  return {during, Played(run, 25, true), run.output, exit_code};
}

void ExpectSameScreen(const Emulator& seen, const Emulator& wanted) {
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(EmulatedRowText(seen, row), EmulatedRowText(wanted, row)) << "row " << row;
  }
  EXPECT_EQ(seen.row, wanted.row);
  EXPECT_EQ(seen.column, wanted.column);
  EXPECT_EQ(seen.cursor_style, wanted.cursor_style);
  EXPECT_EQ(seen.cursor_visible, wanted.cursor_visible);
}

// NO_COLOR set and not empty: the same cells, cursor and end in the terminal's own
// colours, the reset the only SGR sent and no cursor colour set or given back; set
// empty, it is as unset. With and without background erase, and with a cursor colour.
TEST(TerminalKinds, NoColorShowsTheSameRunInTheTerminalsOwnColours) {
  const struct {
    const char* entry;
    Environment variables;
  } cases[] = {
      {"xterm-256color", {{"LC_ALL", "C.UTF-8"}}},
      {"tmux-256color", {}},
      {"xterm-color", {{"VTE_VERSION", "7006"}}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.entry);
    Environment environment = test.variables;
    environment.emplace_back("TERM", test.entry);
    const DialogueSeen coloured = SeeDialogue(environment);
    Environment empty = environment;
    empty.emplace_back("NO_COLOR", "");
    const DialogueSeen unset_by_empty = SeeDialogue(empty);
    environment.emplace_back("NO_COLOR", "1");
    const DialogueSeen plain = SeeDialogue(environment);

    EXPECT_EQ(coloured.during.cells[5][10].foreground, 93);
    EXPECT_EQ(unset_by_empty.during.cells[5][10].foreground, 93);
    EXPECT_EQ(unset_by_empty.during.cursor_colour, coloured.during.cursor_colour);
    EXPECT_EQ(plain.during.errors, "");
    EXPECT_EQ(plain.exit_code, 0);
    ExpectSameScreen(plain.during, coloured.during);
    ExpectSameScreen(plain.after, coloured.after);
    EXPECT_EQ(plain.during.cursor_style, 1) << "the insert mode's block";
    bool result_shown = false;
    for (int row = 1; row <= 25; ++row) {
      result_shown = result_shown || TrimRight(EmulatedRowText(plain.after, row)) ==
                                         ResultLine(" 3 ", " 2 ", " 1 ");
    }
    EXPECT_TRUE(result_shown);
    for (const Emulator* seen : {&plain.during, &plain.after}) {
      EXPECT_EQ(seen->cursor_colour, "");
      for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
          const EmulatedCell& cell = seen->cells[row - 1][column - 1];
          ASSERT_EQ(cell.foreground * 100 + cell.background, 3949) << row << "," << column;
        }
      }
    }
    EXPECT_EQ(plain.output.find("\x1b]"), std::string::npos) << "no operating system command";
    ExpectOnlyTheResetSgr(plain.output);
  }
}

const std::string kEsc = "\x1b";
const std::string kAttributesOnly = kEsc + "[?6c";

// The run on a pty of 25 x 80 up to its first prompt; answer, sent once the start's
// question has come, is what the terminal says to it (empty: nothing, or not asked).
PtyRun StartAnswered(const Environment& environment, const std::string& answer) {
  PtyRun run = StartOnPty(25, 80, environment);
  if (!answer.empty()) {
    EXPECT_TRUE(ReadPtyUntil(run, "\x1b[c"));
    SendToPty(run, answer);
  }
  EXPECT_TRUE(ReadPtyUntil(run, Landmark(kDegreesPrompt)));
  ReadPtyQuiet(run, milliseconds(150));
  return run;
}

// The cell under the cursor, where the cursor is drawn into it.
const EmulatedCell& CursorCell(const Emulator& terminal) {
  return terminal.cells[terminal.row - 1][terminal.column - 1];
}

// Per entry, emulator variables and kind of answer (as the emulators named measured
// answer): what is asked at start; the cursor light on the black screen where the
// terminal's own serves and takes a colour, with its own colour back at the end; the
// two shapes where the terminal shows them, and after the run the shape it reported or
// else the user's configured one (CSI 0 SP q); or the cursor drawn into its cell, the
// terminal's own hidden, no shape sent and the user's shape (a steady bar here) left as
// it was. Typing a digit in overwrite mode costs one byte wherever the terminal's own
// cursor serves.
TEST(TerminalKinds, CursorOfEachKindOfAnswer) {
  const char* const kLight = "rgb:aa/aa/aa";
  const std::string kXtermAnswer = kEsc + "P1$r2 q" + kEsc + "\\" + kEsc +
                                   "]12;rgb:0000/0000/0000" + kEsc + "\\" + kEsc +
                                   "[?64;1;2;6;9;15;16;17;18;21;22;28c";
  const std::string kKittyAnswer = kEsc + "P1$r1 q" + kEsc + "\\" + kEsc +
                                   "]12;rgb:cccc/cccc/cccc" + kEsc + "\\" + kAttributesOnly;
  const std::string kMltermAnswer =
      kEsc + "P1$r2 q" + kEsc + "\\" + kEsc + "[?63;1;2;3;4;6;7;15;18;22;29c";
  const std::string kStAnswer = kEsc + "]12;rgb:cccc/cccc/cccc\a" + kAttributesOnly;
  const std::string kZuttyAnswer = kEsc + "P0$r" + kEsc + "\\" + kEsc + "]12;rgb:ffff/ffff/ffff" +
                                   kEsc + "\\" + kEsc + "[?64;1;9;15;21;22c";
  const std::string kKonsoleAnswer = kEsc + "[?62;1;4c";
  const std::string kQtAnswer = kEsc + "[?1;2c";  // qterminal, cool-retro-term, urxvt, tmux
  const std::string kVteAnswer = kEsc + "P1$r0 q" + kEsc + "\\" + kEsc + "]12;rgb:0000/0000/0000" +
                                 kEsc + "\\" + kEsc + "[?65;1;9c";
  const std::string kNoAnswer;
  const struct {
    const char* what;
    const char* entry;
    Environment variables;
    std::string answer;
    bool shape_asked;
    bool colour_asked;
    const char* cursor_colour;  // while the dialogue runs; "": the terminal's own
    int overwrite;              // CSI n SP q in overwrite mode, 0: none sent
    int insert;
    bool drawn;                // the cursor drawn into its cell
    int restored;              // the shape after the run; 6: left alone
    const char* colour_after;  // "": the terminal's own
    std::size_t digit_bytes;
  } cases[] = {
      // clang-format off
      {"xterm", "xterm-256color", {}, kXtermAnswer, true, true, kLight, 3, 1, false, 2, "rgb:0000/0000/0000", 1},
      {"no answer at all: the entry's word", "xterm-256color", {}, kNoAnswer, true, true, kLight, 3, 1, false, 0, "", 1},
      {"Konsole: the attributes alone", "xterm-256color", {}, kKonsoleAnswer, true, true, "", 0, 0, true, 6, "", 18},
      {"qterminal, cool-retro-term", "xterm-256color", {}, kQtAnswer, true, true, "", 0, 0, true, 6, "", 18},
      {"zutty: no shapes", "xterm-256color", {}, kZuttyAnswer, true, true, "", 0, 0, true, 6, "", 18},
      // Under NO_COLOR too: the modes told apart by underline and reverse.
      {"zutty under NO_COLOR", "xterm-256color", {{"NO_COLOR", "1"}}, kZuttyAnswer, true, false, "", 0, 0, true, 6, "", 8},
      {"urxvt", "rxvt-unicode-256color", {}, kQtAnswer, true, false, "", 0, 0, true, 6, "", 18},
      // Inherited from a VTE terminal that started it: the terminal TERM names decides.
      {"urxvt from VTE", "rxvt-unicode-256color", {{"VTE_VERSION", "7006"}}, kQtAnswer, true, false, "", 0, 0, true, 6, "", 18},
      {"st: the colour alone", "st-256color", {}, kStAnswer, true, true, kLight, 3, 1, false, 0, "rgb:cccc/cccc/cccc", 1},
      {"mlterm: drawn by its kind, not asked", "mlterm", {}, kNoAnswer, false, false, "", 0, 0, true, 6, "", 18},
      {"mlterm by its variable", "xterm-256color", {{"MLTERM", "3.9.0"}}, kNoAnswer, false, false, "", 0, 0, true, 6, "", 18},
      // No cursor visibility in the entry, so none is drawn: the terminal's own, shaped.
      {"mlterm, an entry without civis", "xterm-color", {{"MLTERM", "3.9.0"}}, kMltermAnswer, true, false, "", 3, 1, false, 2, "", 1},
      {"alacritty", "alacritty", {}, kNoAnswer, false, false, "", 0, 0, true, 6, "", 18},
      {"alacritty by its variable", "xterm-256color", {{"ALACRITTY_WINDOW_ID", "1"}}, kNoAnswer, false, false, "", 0, 0, true, 6, "", 18},
      // It reports 1 for its configured shape: CSI 0 SP q gives that back.
      {"kitty", "xterm-kitty", {}, kKittyAnswer, true, true, kLight, 3, 1, false, 0, "rgb:cccc/cccc/cccc", 1},
      // Its silence is the outer terminal's cursor passed on.
      {"tmux", "tmux-256color", {}, kQtAnswer, true, true, kLight, 3, 1, false, 0, "", 1},
      {"tmux under the TERM of screen", "screen", {{"TMUX", "/tmp/tmux-0/default,1,0"}}, kQtAnswer, true, false, "", 3, 1, false, 0, "", 1},
      // Without background erase: a blank written after the drawn cursor's line.
      {"GNU screen", "screen", {}, kQtAnswer, true, false, "", 0, 0, true, 6, "", 9},
      {"screen inside a VTE terminal", "screen", {{"VTE_VERSION", "7006"}}, kQtAnswer, true, false, "", 0, 0, true, 6, "", 9},
      // No cursor visibility in the entry, so none is drawn: its own, and no Ss for shapes.
      {"an entry without civis and Ss, attributes alone", "xterm-color", {}, kQtAnswer, true, false, "", 0, 0, false, 6, "", 1},
      {"VTE", "xterm-256color", {{"VTE_VERSION", "7006"}}, kVteAnswer, true, true, kLight, 3, 1, false, 0, "rgb:0000/0000/0000", 1},
      {"the colour alone, an entry without Ss", "xterm-color", {{"VTE_VERSION", "7006"}}, kStAnswer, true, true, kLight, 3, 1, false, 0, "rgb:cccc/cccc/cccc", 1},
      {"no colours, attributes alone", "vt100", {}, kQtAnswer, true, false, "", 0, 0, false, 6, "", 1},
      {"the Linux console", "linux", {}, kNoAnswer, false, false, "", 0, 0, false, 6, "", 1},
      // clang-format on
  };
  for (const auto& test : cases) {
    Environment environment = test.variables;
    environment.emplace_back("TERM", test.entry);
    SCOPED_TRACE(test.what);
    const bool asked = test.shape_asked || test.colour_asked;
    PtyRun run = StartAnswered(environment, test.answer);
    const auto played = [&run] {
      Emulator terminal = MakeEmulator(25, 80);
      terminal.cursor_style = 6;  // the user's own shape before the run
      Feed(terminal, run.output);
      return terminal;
    };
    Emulator terminal = played();
    EXPECT_EQ(terminal.errors, "");
    EXPECT_EQ(terminal.shape_questions, test.shape_asked ? 1 : 0);
    EXPECT_EQ(terminal.colour_questions, test.colour_asked ? 1 : 0);
    EXPECT_EQ(terminal.attribute_requests, asked ? 1 : 0);
    EXPECT_EQ(terminal.cursor_colour, test.cursor_colour);
    EXPECT_EQ(terminal.cursor_style, test.overwrite == 0 ? 6 : test.overwrite);
    EXPECT_EQ(terminal.cursor_visible, !test.drawn);
    EXPECT_EQ(CursorCell(terminal).underline, test.drawn);
    const std::size_t before = run.output.size();
    Send(run, "1");
    EXPECT_EQ(run.output.size() - before, test.digit_bytes);
    Send(run, "\x1b[2~");  // Ins
    terminal = played();
    EXPECT_EQ(terminal.cursor_style, test.insert == 0 ? 6 : test.insert);
    EXPECT_EQ(CursorCell(terminal).reverse, test.drawn);
    EXPECT_EQ(terminal.linux_cursor, std::string(test.entry) == "linux" ? 4 : 0);
    EXPECT_EQ(EndRun(run), 0);
    terminal = played();
    EXPECT_EQ(terminal.errors, "");
    EXPECT_TRUE(terminal.cursor_visible);
    EXPECT_EQ(terminal.cursor_colour, test.colour_after);
    EXPECT_EQ(terminal.cursor_style, test.restored);
    EXPECT_EQ(terminal.linux_cursor, 0);
  }
}

// The question about the shape and colour is fenced by one about the attributes, which
// every terminal answers: the shape and colour it reports come back at the end, one
// that answers only the attributes has its cursor drawn and its own left alone, one that
// answers nothing does not hold the start up for long and gets the configured shape. Answers split
// over reads, between keys or too late for the start never reach the entry.
TEST(TerminalKinds, TheShapeAndColourAskedAtStartComeBack) {
  const std::string kUnderline = kEsc + "P1$r4 q" + kEsc + "\\";
  const std::string kColour = kEsc + "]12;rgb:1234/5678/9abc\a";
  const struct {
    const char* what;
    std::vector<std::string> at_start;  // written one by one once the question came
    std::vector<std::string> later;     // after the first prompt
    int restored;
    const char* colour;  // after the end; "": the terminal's own, by its reset
  } cases[] = {
      {"all answered, split and between keys",
       {"1" + kUnderline.substr(0, 5), kUnderline.substr(5) + kColour.substr(0, 9),
        kColour.substr(9) + "2" + kAttributesOnly},
       {},
       4,
       "rgb:1234/5678/9abc"},
      // The cursor then drawn: no shape sent, none given back.
      {"only the attributes", {"1" + kAttributesOnly, "2"}, {}, 0, ""},
      {"nothing at start, all too late",
       {},
       {kUnderline.substr(0, 4), kUnderline.substr(4) + kColour + kAttributesOnly, "12"},
       0,
       ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    PtyRun run = StartOnPty(25, 80, {});
    ASSERT_TRUE(ReadPtyUntil(run, "\x1b[c"));
    for (const std::string& bytes : test.at_start) SendToPty(run, bytes);
    // A start that waited for answers for good would never get here.
    EXPECT_TRUE(ReadPtyUntil(run, Landmark(kDegreesPrompt)));
    ReadPtyQuiet(run, milliseconds(150));
    for (const std::string& bytes : test.later) SendToPty(run, bytes);
    ReadPtyQuiet(run, milliseconds(150));
    EXPECT_EQ(TrimRight(EmulatedRowText(Played(run, 25, true), 11)),
              std::string(kDegreesPrompt) + "12");
    EXPECT_EQ(EndRun(run), 0);
    const Emulator after = Played(run, 25, true);
    EXPECT_EQ(after.errors, "");
    EXPECT_EQ(after.cursor_style, test.restored);
    EXPECT_EQ(after.cursor_colour, test.colour);
  }
}

// Whether text holds only printable characters and line ends that are a carriage return
// and a line feed: UTF-8 where utf8 says so, ASCII otherwise. Where not, the offset.
std::size_t FirstControl(const std::string& text, bool utf8) {
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
      at += 2;
      continue;
    }
    if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && !utf8)) return at;
    if (byte < 0x80) {
      ++at;
      continue;
    }
    // The glyphs are two or three bytes long and none is a C1 control.
    const std::size_t length = byte >= 0xE0 ? 3 : 2;
    if (byte < 0xC2 || at + length > text.size()) return at;
    char32_t point = byte & (length == 3 ? 0x0F : 0x1F);
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0) != 0x80) return at;
      point = (point << 6) | (next & 0x3F);
    }
    if (point < 0xA0) return at;
    at += length;
  }
  return std::string::npos;
}

// No byte from outside reaches a terminal as a control byte: not the NO87 text (a
// clipboard write, a title, a title report request, a C1 introducer, a carriage return
// that would write over the line, a lone line feed), not the control
// keys typed into an entry, not an answer that arrives as keys. A terminal that takes
// the dialogue line after line gets each as its glyph; one that is drawn on, the
// program's own sequences only.
TEST(TerminalKinds, NoOutsideByteReachesAnyTerminalAsAControlByte) {
  const std::string no87 =
      "\x1b]52;c;QUFB\a\x1b]2;pwned\a\x1b[21t\x9b"
      "6n\rover\n\r";
  const std::string typed =
      "1\x16\x17\x18\x19\x1a\x9b"
      "2\r\x1b[?6c\r";
  const struct {
    const char* term;
    bool line_by_line;
  } kTerminals[] = {{"dumb", true}, {"vt52", true}, {"adm3a", true}, {"xterm-256color", false}};
  for (const auto& terminal : kTerminals) {
    for (const char* locale : {"C.UTF-8", "C"}) {
      SCOPED_TRACE(std::string(terminal.term) + " " + locale);
      PtyRun run = StartRun(25, {{"TERM", terminal.term}, {"LC_ALL", locale}, {"NO87", no87}});
      Send(run, typed);
      EXPECT_EQ(EndRun(run), 0);
      EXPECT_NE(run.output.find(kRedoFromStartText), std::string::npos);
      if (terminal.line_by_line) {
        // The text shows, harmless.
        EXPECT_NE(run.output.find("]2;pwned"), std::string::npos);
        const std::size_t at = FirstControl(run.output, std::string(locale) == "C.UTF-8");
        EXPECT_EQ(at, std::string::npos) << run.output.substr(at == std::string::npos ? 0 : at, 16);
        continue;
      }
      // Drawn on: the text went into the display memory, which the first clear wiped, and
      // the only CAN is the one that starts the bytes giving the terminal back.
      EXPECT_EQ(run.output.find("pwned"), std::string::npos);
      for (const char control : {'\x16', '\x17', '\x19', '\x1a', '\x9b'}) {
        EXPECT_EQ(run.output.find(control), std::string::npos) << static_cast<int>(control);
      }
      EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\x18'), 1);
      EXPECT_NE(run.output.find("\x18\x1b[0m"), std::string::npos);
    }
  }
}

// A resize or a continue while the start waits for the terminal's answers: nothing is
// drawn before the first screen, so the NO87 text, still in the display then, never
// shows.
TEST(TerminalKinds, AnEventWhileTheStartWaitsForAnswersDrawsNothingEarly) {
  for (const int signal_number : {SIGWINCH, SIGCONT}) {
    SCOPED_TRACE(signal_number);
    PtyRun run = StartOnPty(25, 80, {{"NO87", "unseen"}});
    ASSERT_TRUE(ReadPtyUntil(run, "\x1b[c"));  // the last question; the wait begins
    kill(run.pid, signal_number);
    EXPECT_TRUE(ReadPtyUntil(run, Landmark(kDegreesPrompt)));
    EXPECT_EQ(run.output.find("unseen"), std::string::npos);
    EXPECT_EQ(EndRun(run), 0);
  }
}

}  // namespace
