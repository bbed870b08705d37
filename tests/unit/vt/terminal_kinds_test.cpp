// What the terminal kinds add to what an entry says, by TERM and by the variables that
// emulators set: worked on xterm's forms, so that no installed entry takes part.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "vt/terminal_capabilities.hpp"

namespace {

// Every variable that a kind is told by, cleared for the test and set back after it.
class TerminalKinds : public ::testing::Test {
 protected:
  static constexpr const char* kVariables[] = {
      "MLTERM", "KITTY_WINDOW_ID", "VTE_VERSION", "ALACRITTY_WINDOW_ID", "TMUX", "STY"};
  void SetUp() override {
    for (const char* name : kVariables) {
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (const char* name : kVariables) unsetenv(name);
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(TerminalKinds, FormsAddedByNameOrByTheOneVariableSet) {
  const std::string kLight = "\x1b]12;rgb:aa/aa/aa\x1b\\";
  const std::string kDynamicReset = "\x1b]112\x1b\\";
  const struct {
    const char* term;
    std::vector<std::pair<const char*, const char*>> variables;
    bool draws_cursor;
    std::string colour_set;
    std::string colour_reset;
    bool passed_on;
    int default_style_report;
  } cases[] = {
      {"zmade-up", {}, false, "", "", false, -1},
      {"xterm-kitty", {}, false, kLight, kDynamicReset, false, 1},
      {"xterm-256color", {{"KITTY_WINDOW_ID", "1"}}, false, kLight, kDynamicReset, false, 1},
      {"st-256color", {}, false, kLight, "\x1b]104;256\x1b\\", false, -1},
      {"stx", {}, false, "", "", false, -1},  // a name only begins a kind's before a hyphen
      {"mlterm", {}, true, "", "", false, -1},
      {"xterm-256color", {{"ALACRITTY_WINDOW_ID", "1"}}, true, "", "", false, -1},
      {"xterm-256color", {{"VTE_VERSION", "7006"}}, false, kLight, kDynamicReset, false, -1},
      // Named by TERM: the inherited variable does not count.
      {"rxvt-unicode-256color", {{"VTE_VERSION", "7006"}}, false, "", "", false, -1},
      // Two emulators' variables: one was inherited, and which is unknown.
      {"xterm-256color", {{"VTE_VERSION", "7006"}, {"MLTERM", "3.9"}}, false, "", "", false, -1},
      {"tmux-256color", {{"VTE_VERSION", "7006"}}, false, "", "", true, -1},
      {"screen", {{"TMUX", "/tmp/tmux-0/default,1,0"}}, false, "", "", true, -1},
      {"xterm-256color", {{"VTE_VERSION", "7006"}, {"STY", "1.pts"}}, false, "", "", false, -1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::string(test.term) + (test.variables.empty() ? "" : " ") +
                 (test.variables.empty() ? "" : test.variables[0].first));
    for (const auto& [name, value] : test.variables) setenv(name, value, 1);
    TerminalCapabilities found = XtermCapabilities();
    AddTerminalKindForms(found, test.term);
    EXPECT_EQ(found.draws_cursor, test.draws_cursor);
    EXPECT_EQ(found.cursor_colour_set, test.colour_set);
    EXPECT_EQ(found.cursor_colour_reset, test.colour_reset);
    EXPECT_EQ(found.cursor_passed_on, test.passed_on);
    EXPECT_EQ(found.default_style_report, test.default_style_report);
    for (const auto& variable : test.variables) unsetenv(variable.first);
  }
}

// The shapes where the entry lists no Ss; a colour of the entry's own is kept; nothing is
// added to a terminal that is written to as a stream, and no drawn cursor where the
// terminal cannot hide its own or has no colours.
TEST_F(TerminalKinds, WhatTheEntryAlreadySaysDecidesFirst) {
  TerminalCapabilities unshaped = XtermCapabilities();
  unshaped.cursor_shapes = false;
  AddTerminalKindForms(unshaped, "rxvt-unicode-256color");
  EXPECT_TRUE(unshaped.cursor_shapes);

  TerminalCapabilities own_colour = XtermCapabilities();
  own_colour.cursor_colour_set = "own";
  AddTerminalKindForms(own_colour, "st-256color");
  EXPECT_EQ(own_colour.cursor_colour_set, "own");

  TerminalCapabilities stream = XtermCapabilities();
  stream.place_cursor = false;
  AddTerminalKindForms(stream, "xterm-kitty");
  EXPECT_EQ(stream.cursor_colour_set, "");
  EXPECT_EQ(stream.default_style_report, -1);

  for (const bool visibility : {true, false}) {
    TerminalCapabilities can = XtermCapabilities();
    can.cursor_visibility = visibility;
    can.colours = !visibility;
    AddTerminalKindForms(can, "mlterm");
    EXPECT_FALSE(can.draws_cursor);
    EXPECT_TRUE(can.cursor_shapes);
  }
}

}  // namespace
