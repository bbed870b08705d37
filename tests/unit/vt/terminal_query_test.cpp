// The answers to the start's question taken out of what the terminal sends, whether
// they come whole, split over reads or between typed keys; the keys stay.
#include "vt/terminal_query.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Outcome {
  TerminalAnswers answers;
  std::string kept;  // the bytes left for the key decoder
};

Outcome AfterReads(const std::vector<std::string>& reads) {
  Outcome outcome;
  KeyBytes pending;
  for (const std::string& read : reads) {
    const std::span<std::uint8_t> room = KeyBytesRoom(pending);
    std::copy(read.begin(), read.end(), room.begin());
    AddedKeyBytes(pending, read.size());
    TakeTerminalAnswers(outcome.answers, pending);
  }
  outcome.kept.assign(pending.bytes.begin(),
                      pending.bytes.begin() + static_cast<std::ptrdiff_t>(pending.count));
  return outcome;
}

TEST(TerminalQuery, AnswersTakenKeysKept) {
  const std::string E = "\x1b";
  const std::string kAttributes = E + "[?64;1;2;6;9;15;16;17;18;21;22;28c";
  const struct {
    const char* what;
    std::vector<std::string> reads;
    int style;
    bool complete;
    std::string kept;
    bool refused = false;
  } cases[] = {
      {"both answers", {E + "P1$r4 q" + E + "\\" + kAttributes}, 4, true, ""},
      {"DEC's valid mark", {E + "P0$r6 q" + E + "\\" + E + "[?62;c"}, 6, true, ""},
      {"the question not understood",
       {E + "P0$r" + E + "\\" + E + "[?65;1;9c"},
       -1,
       true,
       "",
       true},
      {"attributes only", {E + "[?6c"}, -1, true, ""},
      {"nothing yet", {}, -1, false, ""},
      {"split in every part", {E, "P1$r", "2 q" + E, "\\" + E + "[", "?1;", "2c"}, 2, true, ""},
      {"keys before, between and after",
       {"1" + E + "P1$r3 q" + E + "\\" + "2" + E + "[A" + E + "[?6c3"},
       3,
       true,
       "12" + E + "[A3"},
      {"an unfinished answer waits", {"5" + E + "P1$r2"}, -1, false, "5" + E + "P1$r2"},
      {"a lone Esc waits too", {E}, -1, false, E},
      {"a style no terminal has", {E + "P1$r9 q" + E + "\\" + E + "[?6c"}, -1, true, ""},
      {"a shape answer for another question", {E + "P1$r0m" + E + "\\" + E + "[?6c"}, -1, true, ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    const Outcome outcome = AfterReads(test.reads);
    EXPECT_EQ(outcome.answers.cursor_style, test.style);
    EXPECT_EQ(outcome.answers.complete, test.complete);
    EXPECT_EQ(outcome.answers.shapes_refused, test.refused);
    EXPECT_EQ(outcome.kept, test.kept);
  }
}

// The way the cursor is shown, per kind of answer: a reported shape means the shapes; a
// refused question, or an answer of the attributes alone, means the cursor drawn where
// the terminal can hide its own, with colours or without; a kind drawn on for the black
// screen, only with colours; no answer at all, the entry's word.
TEST(TerminalQuery, CursorFormsPerKindOfAnswer) {
  const TerminalCapabilities xterm = XtermCapabilities();
  TerminalCapabilities plain = xterm;  // no colours, as under NO_COLOR
  plain.colours = false;
  TerminalCapabilities unshaped = xterm;  // an entry without Ss
  unshaped.cursor_shapes = false;
  TerminalCapabilities passed_on = xterm;
  passed_on.cursor_passed_on = true;
  TerminalCapabilities drawing_kind = xterm;
  drawing_kind.draws_cursor = true;
  TerminalCapabilities plain_visible = plain;
  plain_visible.cursor_visibility = false;
  TerminalCapabilities plain_drawing_kind = drawing_kind;
  plain_drawing_kind.colours = false;
  TerminalCapabilities linux_console = xterm;
  linux_console.linux_cursor_forms = true;
  const TerminalAnswers kNothing = {};
  const TerminalAnswers kAttributes = {.complete = true};
  const TerminalAnswers kShape = {.cursor_style = 2, .complete = true};
  const TerminalAnswers kColour = {.cursor_colour = "rgb:0/0/0", .complete = true};
  const TerminalAnswers kRefused = {
      .shapes_refused = true, .cursor_colour = "rgb:f/f/f", .complete = true};
  const struct {
    const char* what;
    const TerminalCapabilities& can;
    TerminalAnswers answers;
    bool drawn;
    bool shapes;
  } cases[] = {
      {"shape reported", xterm, kShape, false, true},
      {"shape reported by an entry without Ss", unshaped, kShape, false, true},
      {"colour reported: the entry's shapes", xterm, kColour, false, true},
      {"colour reported, no Ss", unshaped, kColour, false, false},
      {"shapes refused", xterm, kRefused, true, false},
      // Without colours too, or overwrite and insert mode would look alike.
      {"shapes refused, no colours", plain, kRefused, true, false},
      {"attributes only", xterm, kAttributes, true, false},
      {"attributes only, no colours", plain, kAttributes, true, false},
      {"attributes only, no colours and no civis", plain_visible, kAttributes, false, true},
      {"a kind that is drawn on, no colours", plain_drawing_kind, kShape, false, true},
      {"attributes only, cursor passed on", passed_on, kAttributes, false, true},
      {"nothing answered", xterm, kNothing, false, true},
      {"a kind that is drawn on, shape reported", drawing_kind, kShape, true, false},
      {"the Linux console", linux_console, kNothing, false, true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    const CursorForms forms = CursorFormsFor(test.can, test.answers);
    EXPECT_EQ(forms.drawn, test.drawn);
    EXPECT_EQ(forms.shapes, test.shapes);
  }
}

// The colour comes back at the end as it was reported, so only a colour passes: "rgb:"
// and three groups of one to four hex digits, ended by ST or BEL.
TEST(TerminalQuery, CursorColourAnswers) {
  const std::string E = "\x1b";
  const std::string kAttributes = E + "[?6c";
  const struct {
    const char* what;
    std::vector<std::string> reads;
    std::string colour;
    std::string kept;
  } cases[] = {
      {"ended by ST",
       {E + "]12;rgb:cccc/cccc/cccc" + E + "\\" + kAttributes},
       "rgb:cccc/cccc/cccc",
       ""},
      {"ended by BEL, split",
       {"1" + E + "]12;rgb:a", "a/b/C9\a2" + kAttributes},
       "rgb:aa/b/C9",
       "12"},
      {"another colour's answer", {E + "]10;rgb:0/0/0" + E + "\\" + kAttributes}, "", ""},
      {"a control byte inside: no answer, the bytes go to the key decoder",
       {E + "]12;rgb:0/0/0\x18" + E + "\\" + kAttributes},
       "",
       E + "]12;rgb:0/0/0\x18" + E + "\\"},
      {"not hex", {E + "]12;rgb:0/0/0;2" + E + "\\" + kAttributes}, "", ""},
      {"too many digits", {E + "]12;rgb:00000/0/0" + E + "\\" + kAttributes}, "", ""},
      {"two groups", {E + "]12;rgb:00/00" + E + "\\" + kAttributes}, "", ""},
      {"a name, not rgb", {E + "]12;black" + E + "\\" + kAttributes}, "", ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    const Outcome outcome = AfterReads(test.reads);
    EXPECT_EQ(outcome.answers.cursor_colour, test.colour);
    EXPECT_TRUE(outcome.answers.complete);
    EXPECT_EQ(outcome.kept, test.kept);
  }
}

// The colour is asked only where one is set, the shape wherever shapes may be sent; a
// terminal whose cursor is drawn, or the Linux console, is asked nothing.
TEST(TerminalQuery, QuestionPerTerminal) {
  const std::string kShape = "\x1bP$q q\x1b\\";
  const std::string kColour = "\x1b]12;?\x1b\\";
  TerminalCapabilities can = XtermCapabilities();
  EXPECT_EQ(TerminalQuestion(can), kShape + "\x1b[c");
  SetDynamicCursorColour(can);
  EXPECT_EQ(TerminalQuestion(can), kShape + kColour + "\x1b[c");
  can.draws_cursor = true;
  can.cursor_colour_set.clear();
  EXPECT_EQ(TerminalQuestion(can), "");
  can = XtermCapabilities();
  can.linux_cursor_forms = true;
  EXPECT_EQ(TerminalQuestion(can), "");
  can = XtermCapabilities();
  can.place_cursor = false;
  EXPECT_EQ(TerminalQuestion(can), "");
}

}  // namespace
