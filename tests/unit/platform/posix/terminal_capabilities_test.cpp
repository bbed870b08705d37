// What the terminfo entries of real terminals (the project's copies, which hold on every
// release), and entries made by hand, give the renderer and the key decoder, and the
// fallback for a terminal without an entry.
#include "vt/terminal_capabilities.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/posix/terminal_entry.hpp"
#include "tests/support/scoped_variable.hpp"
#include "tests/support/terminfo_entries.hpp"

namespace {

std::string FileText(const char* path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The terminals of tests/data/terminals.ti, found first (by TERMINFO) where a name is
// read as the entry of TERM is.
struct ProjectEntries {
  CompiledEntries entries{FileText(ZEPHORIN_TERMINAL_ENTRIES)};
  ScopedVariable terminfo{"TERMINFO", entries.folder.c_str()};
};

bool HasKey(const TerminalCapabilities& capabilities, const std::string& bytes, KeyName name) {
  return std::any_of(
      capabilities.keys.begin(), capabilities.keys.end(),
      [&](const TerminalKeyString& key) { return key.bytes == bytes && key.key.name == name; });
}

TEST(TerminalCapabilities, ReadFromTheEntryOfEachTerminal) {
  const ProjectEntries project;
  ASSERT_FALSE(project.entries.folder.empty());
  const struct {
    const char* entry;
    bool place_cursor, background_erase, colours, insert_delete, erase_characters, repeat_character,
        cursor_visibility, linux_cursor_forms;
    const char* keypad_on;
    const char* keypad_off;
    bool cursor_shapes;
  } cases[] = {
      {"xterm-256color", true, true, true, true, true, true, true, false,
       "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", true},
      {"tmux-256color", true, false, true, true, false, false, true, false,
       "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", true},
      // No Ss, but urxvt takes the shapes (where its cursor is not drawn).
      {"rxvt-unicode-256color", true, true, true, true, true, false, true, false, "\x1b=", "\x1b>",
       true},
      {"linux", true, true, true, true, true, false, true, true, "", "", true},
      {"vt100", true, false, false, false, false, false, false, false,
       "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", false},
      // Its keypad strings carry padding, $<10/>, which is not sent.
      {"wy75ap", true, false, false, true, true, false, true, false,
       "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", false},
      {"dumb", false, false, false, false, false, false, false, false, "", "", false},
      // Cursor addressing by characters, not the renderer's sequence: written as a stream.
      {"vt52", false, false, false, false, false, false, false, false, "\x1b=", "\x1b>", false},
      {"adm3a", false, false, false, false, false, false, false, false, "", "", false},
      // No entry: the xterm forms.
      {"no-such-terminal-here", true, true, true, true, true, false, true, false,
       "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.entry);
    const TerminalCapabilities found = ReadTerminalCapabilities(test.entry);
    EXPECT_EQ(found.place_cursor, test.place_cursor);
    EXPECT_EQ(found.background_erase, test.background_erase);
    EXPECT_EQ(found.colours, test.colours);
    EXPECT_EQ(found.insert_delete, test.insert_delete);
    EXPECT_EQ(found.erase_characters, test.erase_characters);
    EXPECT_EQ(found.repeat_character, test.repeat_character);
    EXPECT_EQ(found.cursor_visibility, test.cursor_visibility);
    EXPECT_EQ(found.linux_cursor_forms, test.linux_cursor_forms);
    EXPECT_EQ(found.keypad_on, test.keypad_on);
    EXPECT_EQ(found.keypad_off, test.keypad_off);
    EXPECT_EQ(found.cursor_shapes, test.cursor_shapes);
  }
}

// Scrolling by a region, erasing and relative moves: only where the entry has them in
// the forms the renderer sends; a terminal that cannot be cleared so is not drawn on.
TEST(TerminalCapabilities, RegionErasingAndRelativeMovesOfEachTerminal) {
  const ProjectEntries project;
  ASSERT_FALSE(project.entries.folder.empty());
  const struct {
    const char* entry;
    bool place_cursor, scroll_region, erase_line, erase_below, move_relative;
  } cases[] = {
      {"xterm-256color", true, true, true, true, true},
      {"vt100", true, true, true, true, true},  // padded
      {"ansi", true, false, true, true, true},
      {"ansi.sys", true, false, true, false, false},  // clears with CSI 2 J only
      {"sun", true, false, true, true, false},
      {"prism9", true, false, true, true, true},   // a scroll region of its own form
      {"next", false, false, true, false, false},  // clears with a form feed
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.entry);
    const TerminalCapabilities found = ReadTerminalCapabilities(test.entry);
    EXPECT_EQ(found.place_cursor, test.place_cursor);
    EXPECT_EQ(found.scroll_region, test.scroll_region);
    EXPECT_EQ(found.erase_line, test.erase_line);
    EXPECT_EQ(found.erase_below, test.erase_below);
    EXPECT_EQ(found.move_relative, test.move_relative);
  }
}

// Each form the renderer sends only where the entry's string, expanded, gives exactly
// it; a string that takes parameters, divides, or keeps a padding the reader cannot take
// is never sent.
TEST(TerminalCapabilities, HandMadeEntriesGiveOnlyWhatTheirStringsExpandTo) {
  const CompiledEntries entries(
      "zhand|made for the test,\n"
      "\tcup=\\E[%i%p1%d;%p2%dH, hpa=\\E[%i%p1%d`, vpa=\\E[%i%p1%dd,\n"
      "\tich=\\E[%p1%d@, dch=\\E[%p1%dP, ech=\\E[%p1%{1}%+%dX, indn=\\E[%p1%{0}%/%dS,\n"
      "\tcivis=\\E[?25l, cnorm=\\E[?25h, smkx=\\E[?1h%p1%s, rmkx=\\E[?1l\\E>,\n"
      "\tSe=\\E[%p1%d q, ed=\\E[J, el=\\E[K$<3>, csr=\\E[%i%p1%d;%p2%dr, cuf=\\E[%p1%dC,\n"
      "zclear|made for the test: clearing only by clear,\n"
      "\tcup=\\E[%i%p1%d;%p2%dH, clear=\\E[H\\E[2J, el=\\E[%p1%dK,\n"
      "zfrom0|made for the test: rows and columns from 0,\n"
      "\tcup=\\E[%p1%d;%p2%dH, smkx=\\E=$<.5>, rmkx=\\E>%{1}%{0}%m%d,\n");
  ASSERT_FALSE(entries.folder.empty());
  const TerminalCapabilities hand = ReadTerminalEntry(entries.Bytes("zhand"));
  EXPECT_TRUE(hand.place_cursor);
  EXPECT_FALSE(hand.move_to_column);  // HPA, not the renderer's CSI n G
  EXPECT_TRUE(hand.move_to_row);
  EXPECT_TRUE(hand.insert_delete);
  EXPECT_FALSE(hand.erase_characters);  // one more than asked for
  EXPECT_FALSE(hand.scroll_count);      // divides by zero
  EXPECT_TRUE(hand.cursor_visibility);
  EXPECT_EQ(hand.keypad_on, "");  // takes a parameter
  EXPECT_EQ(hand.keypad_off, "\x1b[?1l\x1b>");
  EXPECT_FALSE(hand.cursor_shapes);  // no Ss, and a reset that takes a parameter
  EXPECT_TRUE(hand.erase_below);
  EXPECT_TRUE(hand.erase_line);  // its padding is not sent
  EXPECT_TRUE(hand.scroll_region);
  EXPECT_FALSE(hand.move_relative);  // forward only
  const TerminalCapabilities clear = ReadTerminalEntry(entries.Bytes("zclear"));
  EXPECT_TRUE(clear.place_cursor);
  EXPECT_FALSE(clear.erase_below);
  EXPECT_FALSE(clear.erase_line);  // takes a parameter
  EXPECT_FALSE(clear.scroll_region);
  const TerminalCapabilities from0 = ReadTerminalEntry(entries.Bytes("zfrom0"));
  EXPECT_FALSE(from0.place_cursor);
  EXPECT_EQ(from0.keypad_on, "");
  EXPECT_EQ(from0.keypad_off, "");
}

// An entry that does not hold together is refused whole: xterm's forms, as for none.
TEST(TerminalCapabilities, DamagedEntryGivesTheFallback) {
  const CompiledEntries entries("zdumb|made for the test,\n\tam,\n");
  ASSERT_FALSE(entries.folder.empty());
  const std::string compiled = entries.Bytes("zdumb");
  ASSERT_FALSE(ReadTerminalEntry(compiled).place_cursor);
  for (const std::string& damaged :
       {compiled.substr(0, compiled.size() / 2), std::string("\x1a\x01"), std::string()}) {
    const TerminalCapabilities found = ReadTerminalEntry(damaged);
    EXPECT_TRUE(found.place_cursor);
    EXPECT_EQ(found.keypad_on, XtermCapabilities().keypad_on);
  }
}

TEST(TerminalCapabilities, KeyStringsOfTheEntry) {
  const ProjectEntries project;
  ASSERT_FALSE(project.entries.folder.empty());
  const TerminalCapabilities xterm = ReadTerminalCapabilities("xterm-256color");
  EXPECT_TRUE(HasKey(xterm, "\x1bOH", KeyName::Home));
  EXPECT_TRUE(HasKey(xterm, "\x1b[2~", KeyName::Insert));
  EXPECT_TRUE(HasKey(xterm, "\x1b[1;5D", KeyName::CtrlLeft));
  const TerminalCapabilities linux_console = ReadTerminalCapabilities("linux");
  EXPECT_TRUE(HasKey(linux_console, "\x1b[[A", KeyName::Function));
  EXPECT_TRUE(HasKey(linux_console, "\x1b\t", KeyName::ShiftTab));
  EXPECT_TRUE(HasKey(ReadTerminalCapabilities("vt100"), "\x1bOP", KeyName::Function));
}

}  // namespace
