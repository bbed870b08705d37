// What the terminfo entries of the system's database give the renderer and the key
// decoder, and the fallback for a terminal without an entry.
#include "vt/terminal_capabilities.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

bool HasKey(const TerminalCapabilities& capabilities, const std::string& bytes, KeyName name) {
  return std::any_of(
      capabilities.keys.begin(), capabilities.keys.end(),
      [&](const TerminalKeyString& key) { return key.bytes == bytes && key.key.name == name; });
}

TEST(TerminalCapabilities, ReadFromTheEntryOfEachTerminal) {
  const struct {
    const char* entry;
    bool place_cursor, background_erase, colours, insert_delete, erase_characters, repeat_character,
        cursor_visibility, linux_cursor_forms;
    const char* keypad_on;
    const char* keypad_off;
    const char* cursor_reset;
  } cases[] = {
      {"xterm-256color", true, true, true, true, true, true, true, false,
       "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", "\x1b[2 q"},
      {"tmux-256color", true, false, true, true, false, false, true, false,
       "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", "\x1b[2 q"},
      // No Se, but urxvt takes the shapes: xterm's reset.
      {"rxvt-unicode-256color", true, true, true, true, true, false, true, false, "\x1b=", "\x1b>",
       "\x1b[2 q"},
      {"linux", true, true, true, true, true, false, true, true, "", "", "\x1b[?0c"},
      {"vt100", true, false, false, false, false, false, false, false,
       "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", ""},
      // Its keypad strings carry padding, $<10/>, which is not sent.
      {"wy75ap", true, false, false, true, true, false, true, false,
       "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", ""},
      {"dumb", false, false, false, false, false, false, false, false, "", "", ""},
      // No entry: the xterm forms.
      {"no-such-terminal-here", true, true, true, true, true, false, true, false,
       "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", "\x1b[2 q"},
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
    EXPECT_EQ(found.cursor_reset, test.cursor_reset);
  }
}

TEST(TerminalCapabilities, KeyStringsOfTheEntry) {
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
