// The terminal renderer checked against a strict emulated terminal: after every flush
// the terminal shows what the display memory holds (glyphs, colours, cursor), with
// the few bytes that cursor advance, shifts of a row and region scrolls allow.
//
// Its divisions, in order: the terminal settings and the fixture; entry editing and
// pastes; line breaks and wraps on the last rows; glyphs; the cursor's shapes, drawn
// cursors and bells; the restore; random operations on terminals of many shapes; a
// resize.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "console/screen_output.hpp"
#include "platform/screen.hpp"
#include "tests/support/dialogue_first_screen.hpp"
#include "tests/support/display_agreement.hpp"
#include "tests/support/terminal_emulator.hpp"
#include "vt/terminal_renderer.hpp"

namespace {

struct TerminalSetting {
  int rows;
  int columns;
  bool utf8;
  const char* entry;  // the terminfo entry in the system's database
  // Without relative moves, scroll region and erasing to the end of a line or the screen,
  // as an entry may leave them out.
  bool bare = false;
};

// The sequences that the terminal's capabilities leave out, which the emulated terminal
// then refuses.
std::string LackingFinals(const TerminalCapabilities& can) {
  const struct {
    bool has;
    const char* finals;
  } forms[] = {{can.move_to_column, "G"}, {can.move_to_row, "d"},      {can.move_relative, "CD"},
               {can.insert_delete, "@P"}, {can.erase_characters, "X"}, {can.repeat_character, "b"},
               {can.scroll_count, "S"},   {can.scroll_region, "r"},    {can.erase_line, "K"},
               {can.erase_below, "J"}};
  std::string lacking;
  for (const auto& form : forms) {
    if (!form.has) lacking += form.finals;
  }
  return lacking;
}

class TerminalRenderer : public ::testing::Test {
 protected:
  void Start(ScreenSize model, TerminalSetting setting) {
    setting_ = setting;
    TakeNoteOfScreen(model, {true, true});
    ClearScreen();
    capabilities_ = ReadTerminalCapabilities(setting.entry);
    if (setting.bare) {
      capabilities_.move_relative = false;
      capabilities_.scroll_region = false;
      capabilities_.erase_line = false;
      capabilities_.erase_below = false;
    }
    ResetRenderer({setting.rows, setting.columns, setting.utf8, capabilities_});
    Answer({});
    terminal_ = MakeEmulator(setting.rows, setting.columns);
    terminal_.background_erase = capabilities_.background_erase;
    terminal_.lacking = LackingFinals(capabilities_);
    // Whatever the terminal showed before must go.
    for (auto& line : terminal_.cells) {
      for (EmulatedCell& cell : line) cell.glyph = U'G';
    }
  }

  void TearDown() override {
    TakeNoteOfScreen();
    NoteTerminalAnswers({});
  }

  // What the terminal said to the start's question.
  void Answer(const TerminalAnswers& answers) {
    answers_ = answers;
    NoteTerminalAnswers(answers);
  }

  // Renders, feeds the terminal, and gives what was sent.
  std::string Flush() {
    std::string bytes;
    RenderDisplay(Display(), bytes);
    Feed(terminal_, bytes);
    return bytes;
  }

  // Fails unless the terminal agrees with the display memory: on a short terminal the
  // model's bottom rows, or higher ones from the cursor's row while it stands above them.
  void ExpectAgreement(const std::string& context) {
    const DisplayMemory& display = Display();
    EXPECT_EQ(terminal_.errors, "") << context;
    const int rows = std::min(display.rows, terminal_.rows);
    const int top = std::clamp(display.cursor_row, 1, display.rows - rows + 1);
    Emulator shown = terminal_;
    // A terminal that cannot hide its cursor shows it throughout.
    if (!capabilities_.cursor_visibility) shown.cursor_visible = display.cursor_shown;
    const std::string problem =
        DisplayDisagreement(shown, display, setting_.utf8, top, capabilities_.colours,
                            CursorFormsFor(capabilities_, answers_).drawn);
    EXPECT_EQ(problem, "") << context << ", model row " << top << " on top";
  }

  void Type(const std::string& text) {
    for (const char c : text) WriteCharacter(static_cast<std::uint8_t>(c));
  }

  TerminalSetting setting_ = {};
  TerminalCapabilities capabilities_ = {};
  TerminalAnswers answers_;
  Emulator terminal_;
};

constexpr TerminalSetting kXterm = {25, 80, true, "xterm-256color"};

// The dialogue's first screen, then an entry edited as the line editor does it:
// characters written from the changed place to the end of the text, the cursor
// shown where editing goes on.
TEST_F(TerminalRenderer, DialogueScreenAndEntryEditingSendOnlyTheChange) {
  Start({80, 25}, kXterm);
  DrawDialogueFirstScreen();
  ShowCursor(CursorShape::Normal);
  const std::string first_screen = Flush();
  ExpectAgreement("first screen");
  EXPECT_EQ(first_screen.find("     "), std::string::npos) << "blanks are not drawn";

  SetEntryEcho(true);
  std::string entry;
  for (int i = 0; i < 30; ++i) {
    const char typed = static_cast<char>('a' + i % 26);
    Type(std::string(1, typed));
    entry += typed;
    ShowCursor(CursorShape::Normal);
    EXPECT_EQ(Flush(), std::string(1, typed));  // the terminal's own advance
  }
  ExpectAgreement("typed");

  SetCursorPosition(11, kFirstEntryColumn);  // Home
  ShowCursor(CursorShape::Normal);
  EXPECT_EQ(Flush(), "\x1b[" + std::to_string(kFirstEntryColumn) + "G");

  for (int i = 0; i < 5; ++i) {
    entry.insert(entry.begin() + i, 'X');
    SetCursorPosition(11, kFirstEntryColumn + i);
    Type(entry.substr(static_cast<std::size_t>(i)));
    SetCursorPosition(11, kFirstEntryColumn + 1 + i);
    ShowCursor(CursorShape::Insert);
    const std::string bytes = Flush();
    ExpectAgreement("insertion " + std::to_string(i));
    EXPECT_NE(bytes.find("\x1b[@"), std::string::npos) << "a shift of the tail";
    EXPECT_EQ(bytes.find(entry.substr(static_cast<std::size_t>(i) + 1, 6)), std::string::npos)
        << "the tail is not sent again";
  }

  const int end = kFirstEntryColumn + static_cast<int>(entry.size());
  SetCursorPosition(11, end);  // End
  ShowCursor(CursorShape::Normal);
  EXPECT_EQ(Flush(), "\x1b[" + std::to_string(end) + "G\x1b[3 q");
  ExpectAgreement("end");

  for (int i = 0; i < 10; ++i) {
    entry.pop_back();
    const int column = kFirstEntryColumn + static_cast<int>(entry.size());
    SetCursorPosition(11, column);
    WriteCharacter(' ');
    SetCursorPosition(11, column);
    ShowCursor(CursorShape::Normal);
    // Erased, not written: a written blank reads as a space to a screen reader.
    EXPECT_EQ(Flush(), "\b\x1b[K");
    ExpectAgreement("backspace " + std::to_string(i));
  }

  // A backspace inside the text: the tail moves left by one.
  entry.erase(entry.begin() + 3);
  SetCursorPosition(11, kFirstEntryColumn + 3);
  Type(entry.substr(3) + " ");
  SetCursorPosition(11, kFirstEntryColumn + 3);
  ShowCursor(CursorShape::Normal);
  const std::string deletion = Flush();
  EXPECT_NE(deletion.find("\x1b[P"), std::string::npos);
  EXPECT_EQ(deletion.find(entry.substr(4, 6)), std::string::npos) << "the tail is not sent again";
  ExpectAgreement("deletion inside");
  SetEntryEcho(false);
}

// A paste inside the entry shifts its tail by a count of two digits.
TEST_F(TerminalRenderer, APasteInsideTheEntryShiftsTheTailByItsLength) {
  Start({80, 25}, kXterm);
  DrawDialogueFirstScreen();
  ShowCursor(CursorShape::Normal);
  Flush();
  SetEntryEcho(true);
  const std::string tail = "abcdefghijklmnopqrstuvwxyz0123456789";
  Type(tail);
  ShowCursor(CursorShape::Normal);
  Flush();
  SetCursorPosition(11, kFirstEntryColumn);
  Type("PASTEDTWELVE" + tail);
  SetCursorPosition(11, kFirstEntryColumn + 12);
  ShowCursor(CursorShape::Insert);
  const std::string bytes = Flush();
  ExpectAgreement("paste");
  EXPECT_NE(bytes.find("\x1b[12@PASTEDTWELVE"), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find(tail.substr(0, 6)), std::string::npos) << "the tail is not sent again";
  SetEntryEcho(false);
}

TEST_F(TerminalRenderer, ALineBreakOnTheLastTextRowScrollsTheRegion) {
  Start({80, 25}, kXterm);
  ShowKeyLabels(true);
  for (int row = 1; row <= 23; ++row) {
    SetForeground(row % 16);
    PrintText("line " + std::to_string(row) + std::string(60, '='), ItemEnd::EndOfLine);
  }
  PrintText("bottom of the text area", ItemEnd::Semicolon);
  Flush();
  ExpectAgreement("full");
  LineBreak();
  ShowCursor(CursorShape::Normal);
  const std::string bytes = Flush();
  ExpectAgreement("after one scroll");
  EXPECT_NE(bytes.find('\n'), std::string::npos);
  EXPECT_EQ(bytes.find("line"), std::string::npos) << "no row is drawn again";
  for (int i = 0; i < 7; ++i) LineBreak();
  const std::string seven = Flush();
  EXPECT_NE(seven.find("\x1b[7S"), std::string::npos);
  EXPECT_EQ(seven.find("line"), std::string::npos);
  ExpectAgreement("after seven scrolls");
}

TEST_F(TerminalRenderer, PendingWrapOnTheLastTextRowAndTheBottomRow) {
  Start({80, 25}, kXterm);
  SetCursorPosition(24, 1);
  PrintText(std::string(80, 'w'), ItemEnd::Semicolon);
  ShowCursor(CursorShape::Normal);
  Flush();
  ExpectAgreement("row 24 full, wrap pending");
  WriteCharacter('n');
  ShowCursor(CursorShape::Normal);
  Flush();
  ExpectAgreement("next character scrolled");
  ShowKeyLabels(true);
  SetCursorPosition(25, 1);
  SetEntryEcho(true);
  Type(std::string(80, 'z'));
  SetEntryEcho(false);
  ShowCursor(CursorShape::Insert);
  Flush();
  ExpectAgreement("bottom row full");
  LineBreak();
  Flush();
  ExpectAgreement("line break from the bottom row");
}

TEST_F(TerminalRenderer, EveryCodeShowsAsItsGlyphAndNoControlByteIsSent) {
  for (const bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8);
    Start({80, 25}, {25, 80, utf8, "xterm-256color"});
    SetEntryEcho(true);
    for (int code = 0; code < 256; ++code) {
      SetForeground(code % 32);
      WriteCharacter(static_cast<std::uint8_t>(code));
    }
    SetEntryEcho(false);
    const std::string bytes = Flush();
    ExpectAgreement("all codes");
    for (const char byte : bytes) {
      const auto value = static_cast<unsigned char>(byte);
      EXPECT_TRUE(value >= 0x20 || value == 0x1b || value == '\r' || value == '\n' || value == '\b')
          << static_cast<int>(value);
      if (!utf8) {
        EXPECT_LT(value, 0x80);
      }
    }
  }
}

TEST_F(TerminalRenderer, CursorShapesAndVisibility) {
  const struct {
    const char* entry;
    const char* normal;
    const char* insert;
  } cases[] = {{"xterm-256color", "\x1b[3 q", "\x1b[1 q"}, {"linux", "\x1b[?2c", "\x1b[?4c"}};
  for (const auto& test : cases) {
    const bool linux_console = std::string(test.entry) == "linux";
    Start({80, 25}, {25, 80, true, test.entry});
    ShowCursor(CursorShape::Normal);
    EXPECT_NE(Flush().find(test.normal), std::string::npos);
    ShowCursor(CursorShape::Insert);
    EXPECT_EQ(Flush(), test.insert);
    HideCursor();
    EXPECT_EQ(Flush(), "\x1b[?25l");
    ShowCursor(CursorShape::Insert);
    EXPECT_EQ(Flush(), "\x1b[?25h");
    EXPECT_EQ(Flush(), "");
    ExpectAgreement("shapes");
    EXPECT_EQ(linux_console ? terminal_.linux_cursor : terminal_.cursor_style,
              linux_console ? 4 : 1);
  }
}

// A terminal that answers only the attributes (urxvt) says nothing of how its own cursor
// shows on the black screen: it stays hidden and the cursor is drawn into its cell, a
// line in overwrite mode and a block in insert mode, in the cell's colour; no shape is
// ever sent, and the terminal's own cursor comes back as it was.
TEST_F(TerminalRenderer, CursorDrawnIntoItsCellWhereTheTerminalsOwnMayNotShow) {
  Start({80, 25}, {25, 80, true, "rxvt-unicode-256color"});
  Answer({.complete = true});
  SetForeground(7);
  PrintText("ab", ItemEnd::Semicolon);
  ShowCursor(CursorShape::Normal);
  const std::string first = Flush();
  ExpectAgreement("overwrite");
  EXPECT_FALSE(terminal_.cursor_visible);
  const EmulatedCell& line = terminal_.cells[0][2];
  EXPECT_TRUE(line.underline);
  EXPECT_EQ(line.foreground, 37);  // a black blank shows the line in the text's grey
  SetCursorPosition(1, 2);
  ShowCursor(CursorShape::Insert);
  Flush();
  ExpectAgreement("insert on a character");
  EXPECT_TRUE(terminal_.cells[0][1].reverse);
  EXPECT_EQ(terminal_.cells[0][1].glyph, U'b');
  HideCursor();
  Flush();
  ExpectAgreement("hidden");
  std::string restore;
  RenderRestore(Display(), restore);
  Feed(terminal_, restore);
  EXPECT_EQ(terminal_.errors, "");
  EXPECT_TRUE(terminal_.cursor_visible);
  EXPECT_EQ((first + restore).find(" q"), std::string::npos);
}

// Without colours (NO_COLOR), a terminal that says it has no shapes (zutty) would show
// both modes in one cursor: the drawn one tells them apart by underline and reverse
// alone, with no colour sent, and leaves neither behind.
TEST_F(TerminalRenderer, CursorDrawnWithoutColoursWhereTheTerminalHasNoShapes) {
  Start({80, 25}, kXterm);
  capabilities_.colours = false;
  capabilities_.cursor_colour_set.clear();
  ResetRenderer({kXterm.rows, kXterm.columns, kXterm.utf8, capabilities_});
  Answer({.shapes_refused = true, .complete = true});
  SetForeground(7);
  PrintText("ab", ItemEnd::Semicolon);
  ShowCursor(CursorShape::Normal);
  std::string sent = Flush();
  ExpectAgreement("overwrite");
  EXPECT_FALSE(terminal_.cursor_visible);
  EXPECT_TRUE(terminal_.cells[0][2].underline);
  EXPECT_FALSE(terminal_.cells[0][2].reverse);
  SetCursorPosition(1, 2);
  ShowCursor(CursorShape::Insert);
  sent += Flush();
  ExpectAgreement("insert");
  EXPECT_TRUE(terminal_.cells[0][1].reverse);
  EXPECT_FALSE(terminal_.cells[0][1].underline);
  EXPECT_FALSE(terminal_.cells[0][2].underline) << "the line goes with the cursor";
  for (const EmulatedCell* cell : {&terminal_.cells[0][1], &terminal_.cells[0][2]}) {
    EXPECT_EQ(cell->foreground * 100 + cell->background, 3949);
  }
  // No record of the rows is written without colours, but the cursor's own cell is.
  std::string restore;
  RenderRestore(Display(), restore);
  Feed(terminal_, restore);
  EXPECT_EQ(terminal_.errors, "");
  EXPECT_TRUE(terminal_.cursor_visible);
  EXPECT_FALSE(terminal_.cells[0][1].reverse);
  EXPECT_EQ(terminal_.cells[0][1].glyph, U'b');
  sent += restore;
  EXPECT_EQ(sent.find(" q"), std::string::npos);
  EXPECT_EQ(sent.find("\x1b]"), std::string::npos);
}

// Where blanks are written (no background erase), none keeps the terminal's own
// foreground: a terminal that draws its cursor in the colour of the cell under it, or a
// multiplexer that hands the cell on to one, would draw it in the theme's, black on a
// light one.
TEST_F(TerminalRenderer, WrittenBlanksNeverKeepTheTerminalsOwnForeground) {
  Start({80, 25}, {25, 80, true, "tmux-256color"});
  DrawDialogueFirstScreen();
  ShowCursor(CursorShape::Normal);
  Flush();
  ExpectAgreement("first screen");
  for (int row = 1; row <= 25; ++row) {
    for (const EmulatedCell& cell : terminal_.cells[row - 1]) {
      ASSERT_NE(cell.foreground, 39) << row;
    }
  }
}

TEST_F(TerminalRenderer, EachBellRingsWithTheNextFlushOnly) {
  Start({80, 25}, kXterm);
  Flush();
  SoundBell();
  EXPECT_EQ(Flush(), "\a");
  EXPECT_EQ(Flush(), "");
  for (int i = 0; i < 5; ++i) SoundBell();
  EXPECT_EQ(Flush(), "\a\a\a\a\a");
  EXPECT_EQ(terminal_.bells, 6);
}

// Keypad transmit mode is on while keys are read and off once the terminal is given
// back; the cursor shows light on the black screen where the terminal takes a colour,
// and the terminal's own comes back; the shape comes back as the terminal reported it,
// else as the user configured it (CSI 0 SP q), and is left alone where the cursor was
// drawn; the text stays in the terminal's own colours, from the shell's line down
// nothing is left. Before the run the user's shape was a steady bar (6).
TEST_F(TerminalRenderer, RestoreGivesTheTerminalBackBelowTheDialogue) {
  const TerminalAnswers kNothing = {};
  const TerminalAnswers kAttributesOnly = {.complete = true};
  const TerminalAnswers kUnderline = {.cursor_style = 4, .complete = true};
  const TerminalAnswers kStColour = {.cursor_colour = "rgb:1234/5678/9abc", .complete = true};
  // kitty reports 1 for its configured shape, a bar included; 0 gives that back.
  const TerminalAnswers kKitty = {
      .cursor_style = 1, .cursor_colour = "rgb:cccc/cccc/cccc", .complete = true};
  const TerminalAnswers kBar = {.cursor_style = 5, .complete = true};
  const TerminalAnswers kNoShapes = {
      .shapes_refused = true, .cursor_colour = "rgb:ffff/ffff/ffff", .complete = true};
  const struct {
    const char* entry;
    TerminalAnswers answers;
    bool keypad;
    bool cursor_keys;
    bool light_cursor;         // while the dialogue runs
    int cursor_style;          // after the restore
    const char* colour_after;  // "": the terminal's own
    bool bare = false;
  } cases[] = {
      {"xterm-256color", kNothing, true, true, true, 0, ""},
      {"xterm-256color", kUnderline, true, true, true, 4, ""},
      // The colour the session had comes back as the terminal reported it.
      {"st-256color", kStColour, true, true, true, 0, "rgb:1234/5678/9abc"},
      {"xterm-kitty", kKitty, false, true, true, 0, "rgb:cccc/cccc/cccc"},
      {"xterm-kitty", kUnderline, false, true, true, 4, ""},
      // The answer says it takes the shapes.
      {"vt100", kBar, true, true, false, 5, ""},
      // The cursor drawn into its cell: the terminal's own shape and colour never touched.
      {"rxvt-unicode-256color", kAttributesOnly, true, false, false, 6, ""},
      {"xterm-256color", kAttributesOnly, true, true, false, 6, ""},
      {"xterm-256color", kNoShapes, true, true, false, 6, ""},
      {"screen", kAttributesOnly, true, true, false, 6, ""},
      // Its silence is the outer terminal's cursor passed on: the shapes and the reset.
      {"tmux-256color", kAttributesOnly, true, true, true, 0, ""},
      // Its own forms: CSI ? 0 c.
      {"linux", kNothing, false, false, false, 6, ""},
      // No scroll region.
      {"ansi", kNothing, false, false, false, 6, ""},
      // Without scroll region and erasing: blanks written where the dialogue's were.
      {"xterm-256color", kNothing, true, true, true, 0, "", true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::string(test.entry) + " " + std::to_string(test.answers.cursor_style) +
                 (test.answers.complete ? " answered" : "") + (test.bare ? " bare" : ""));
    Start({80, 25}, {25, 80, true, test.entry, test.bare});
    terminal_.cursor_style = 6;
    SetCursorPosition(3, 1);
    PrintText("a row below the shell's line", ItemEnd::EndOfLine);
    SetCursorPosition(1, 1);
    Answer(test.answers);
    PrintText("Press Enter", ItemEnd::Semicolon);
    ShowCursor(CursorShape::Insert);
    Flush();
    EXPECT_EQ(terminal_.keypad_application, test.keypad);
    EXPECT_EQ(terminal_.cursor_keys_application, test.cursor_keys);
    EXPECT_EQ(terminal_.cursor_colour, test.light_cursor ? "rgb:aa/aa/aa" : "");
    std::string restore;
    RenderRestore(Display(), restore);
    Feed(terminal_, restore);
    EXPECT_EQ(terminal_.errors, "");
    EXPECT_FALSE(terminal_.keypad_application);
    EXPECT_FALSE(terminal_.cursor_keys_application);
    EXPECT_TRUE(terminal_.cursor_visible);
    EXPECT_EQ(terminal_.cursor_style, test.cursor_style);
    EXPECT_EQ(terminal_.cursor_colour, test.colour_after);
    EXPECT_EQ(terminal_.linux_cursor, 0);
    EXPECT_EQ(terminal_.region_top, 1);
    EXPECT_EQ(terminal_.region_bottom, 25);
    EXPECT_EQ(terminal_.pen.foreground, 39);
    EXPECT_EQ(terminal_.pen.background, 49);
    EXPECT_EQ(terminal_.row, 2);  // a fresh line after the open one
    EXPECT_EQ(terminal_.column, 1);
    EXPECT_EQ(EmulatedRowText(terminal_, 1), "Press Enter" + std::string(69, ' '));
    EXPECT_EQ(EmulatedRowText(terminal_, 3), std::string(80, ' '));
    for (int row = 1; row <= 25; ++row) {
      for (const EmulatedCell& cell : terminal_.cells[row - 1]) {
        ASSERT_EQ(cell.background, 49) << row;
        ASSERT_EQ(cell.foreground, 39) << row;
        ASSERT_FALSE(cell.underline || cell.reverse) << row;
      }
    }
  }
}

// The last line break scrolls: the shell's line after it still has the terminal's
// colours, and a restore from the start of a line stays on it.
TEST_F(TerminalRenderer, RestoreAfterAScrollingLineBreak) {
  Start({80, 25}, kXterm);
  SetCursorPosition(24, 1);
  PrintText("last", ItemEnd::EndOfLine);
  PrintText("Press Enter", ItemEnd::Semicolon);
  ShowCursor(CursorShape::Normal);
  Flush();
  std::string restore;
  RenderRestore(Display(), restore);
  Feed(terminal_, restore);
  EXPECT_EQ(terminal_.row, 25);
  EXPECT_EQ(EmulatedRowText(terminal_, 23).substr(0, 4), "last");
  for (const EmulatedCell& cell : terminal_.cells[24]) EXPECT_EQ(cell.background, 49);

  Start({80, 25}, kXterm);
  PrintText("done", ItemEnd::EndOfLine);
  Flush();
  restore.clear();
  RenderRestore(Display(), restore);
  Feed(terminal_, restore);
  EXPECT_EQ(terminal_.row, 2);
  EXPECT_EQ(terminal_.column, 1);
  for (const EmulatedCell& cell : terminal_.cells[1]) EXPECT_EQ(cell.background, 49);
}

// Random operations on terminals of many shapes; the terminal must agree with the
// display memory after every flush.
TEST_F(TerminalRenderer, AgreesAfterEveryFlushOfRandomOperations) {
  const struct {
    ScreenSize model;
    TerminalSetting terminal;
  } cases[] = {
      {{80, 25}, {25, 80, true, "xterm-256color"}},
      {{80, 25}, {30, 100, true, "tmux-256color"}},
      {{80, 25}, {25, 80, false, "linux"}},
      {{40, 25}, {25, 79, true, "xterm-256color"}},
      {{80, 43}, {43, 80, true, "tmux-256color"}},
      {{80, 50}, {50, 80, true, "linux"}},
      {{80, 25}, {20, 80, true, "xterm-256color"}},
      {{80, 25}, {24, 80, true, "tmux-256color"}},
      {{80, 25}, {10, 30, true, "tmux-256color"}},
      {{40, 25}, {3, 20, false, "xterm-256color"}},
      {{80, 25}, {24, 80, true, "vt220"}},
      {{80, 25}, {30, 90, false, "vt100"}},
      // No scroll region; ansi.sys cannot erase below or move by a count either.
      {{80, 25}, {24, 80, false, "ansi"}},
      {{80, 25}, {25, 80, false, "ansi.sys"}},
      {{80, 25}, {34, 80, false, "sun"}},
      {{80, 25}, {25, 80, false, "cons25"}},
      {{80, 25}, {25, 80, true, "xterm-256color", true}},
      {{80, 25}, {30, 100, true, "xterm-256color", true}},
      // The cursor drawn into its cell, as the kind needs whatever it answers.
      {{80, 25}, {24, 80, true, "mlterm"}},
      {{80, 25}, {25, 80, true, "mlterm", true}},
  };
  std::mt19937 random(20261231);
  const auto below = [&random](int limit) {
    return static_cast<int>(random() % static_cast<unsigned>(limit));
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message()
                 << test.model.width << "x" << test.model.rows << " on " << test.terminal.columns
                 << "x" << test.terminal.rows << " " << test.terminal.entry);
    Start(test.model, test.terminal);
    const int width = test.model.width;
    const int rows = test.model.rows;
    for (int step = 0; step < 1500 && !HasFailure(); ++step) {
      const int choice = below(100);
      if (choice < 30) {
        std::string text;
        const int length = below(4) == 0 ? below(120) : below(12);
        for (int i = 0; i < length; ++i) {
          const int kind = below(10);
          text += static_cast<char>(kind < 6 ? 'a' + below(26) : kind < 8 ? ' ' : below(256));
        }
        PrintText(text, below(3) == 0 ? ItemEnd::EndOfLine : ItemEnd::Semicolon);
      } else if (choice < 40) {
        SetEntryEcho(true);
        for (int i = below(6); i >= 0; --i) WriteCharacter(static_cast<std::uint8_t>(below(256)));
        SetEntryEcho(false);
      } else if (choice < 50) {
        LineBreak();
      } else if (choice < 58) {
        SetForeground(below(32));
      } else if (choice < 66) {
        SetCursorPosition(1 + below(rows), 1 + below(width + 1));
      } else if (choice < 76) {
        ShowCursor(below(2) == 0 ? CursorShape::Normal : CursorShape::Insert);
      } else if (choice < 78) {
        HideCursor();
      } else if (choice < 79) {
        ClearScreen();
      } else if (choice < 80) {
        // Any attribute, backgrounds included, straight into the display memory.
        PutCell(1 + below(rows), 1 + below(width), static_cast<std::uint8_t>(below(256)),
                static_cast<std::uint8_t>(below(256)));
      } else if (choice < 83) {
        ShowKeyLabels(!KeyLabelsShown());
      } else if (choice < 88) {
        for (int i = below(20); i >= 0; --i) {
          const int kind = below(8);
          TeletypeOutput(static_cast<std::uint8_t>(kind == 0   ? '\n'
                                                   : kind == 1 ? '\r'
                                                               : 'A' + below(26)));
        }
      } else {
        // The line editor's insertion or deletion: the rest of a row rewritten one
        // place further on or back.
        const int row = 1 + below(rows - 1);
        const int column = 1 + below(width - 1);
        std::string tail;
        for (int c = column; c <= width - 1; ++c) {
          tail += static_cast<char>(Display().cells[row - 1][c - 1].code == 0
                                        ? ' '
                                        : Display().cells[row - 1][c - 1].code);
        }
        SetCursorPosition(row, column);
        SetEntryEcho(true);
        if (below(2) == 0) {
          Type("I" + tail);
        } else {
          Type(tail.substr(1) + " ");
        }
        SetEntryEcho(false);
        SetCursorPosition(row, column);
        ShowCursor(CursorShape::Insert);
      }
      if (below(3) == 0) {
        Flush();
        ExpectAgreement("step " + std::to_string(step));
      }
    }
    Flush();
    ExpectAgreement("end");
  }
}

TEST_F(TerminalRenderer, ResizeRedrawsWhatFits) {
  Start({80, 25}, kXterm);
  for (int row = 1; row <= 24; ++row) {
    PrintText(std::to_string(row) + std::string(70, '-') + "|", ItemEnd::EndOfLine);
  }
  ShowCursor(CursorShape::Normal);
  Flush();
  ExpectAgreement("before");
  for (const TerminalSetting setting : {TerminalSetting{20, 60, true, "xterm-256color"},
                                        TerminalSetting{40, 120, true, "xterm-256color"},
                                        TerminalSetting{25, 80, true, "xterm-256color"}}) {
    ResetRenderer(
        {setting.rows, setting.columns, setting.utf8, ReadTerminalCapabilities(setting.entry)});
    setting_ = setting;
    terminal_ = MakeEmulator(setting.rows, setting.columns);
    for (auto& line : terminal_.cells) line.assign(setting.columns, EmulatedCell{U'R'});
    Flush();
    ExpectAgreement("after resizing to " + std::to_string(setting.columns) + "x" +
                    std::to_string(setting.rows));
    PrintText("more", ItemEnd::EndOfLine);
    ShowCursor(CursorShape::Normal);
    Flush();
    ExpectAgreement("and writing on");
  }
}

}  // namespace
