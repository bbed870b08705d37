// The line editor and prompted input, driven by scripts of keys, read off the display
// memory: the text, where the cursor shows and in which shape, the bell, the rows.
//
// Its divisions, in order: the scripted keys and the fixture; the editing keys as a
// table of cases; the screen following the text (wrapping, full rows, scrolling, the
// label row); prompted input; redirected streams; the endings by Ctrl+C and by the end
// of input.
#include "console/line_input.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "console/screen_output.hpp"
#include "display/video.hpp"
#include "lifecycle/error_report.hpp"
#include "platform/streams.hpp"
#include "tests/support/forked_run.hpp"
#include "tests/support/shown_texts.hpp"

namespace {

// A key of the script; together: it arrived with the key before it, so that key found
// it already waiting.
struct ScriptKey {
  Key key;
  bool together;
};
using Script = std::vector<ScriptKey>;

struct ScriptState {
  Script script;
  std::size_t next = 0;
  int bells = 0;
  DisplayMemory at_last_wait{};  // the screen as the editor waited for the script's end
};
ScriptState scripted;

Key ReadScriptedKey() {
  scripted.at_last_wait = Display();
  if (scripted.next == scripted.script.size()) return {KeyName::Character, 13};  // Enter
  return scripted.script[scripted.next++].key;
}
bool ScriptedKeyWaiting() {
  return scripted.next < scripted.script.size() && scripted.script[scripted.next].together;
}
void CountBell() {
  ++scripted.bells;
}
constexpr EntryTerminal kScriptedTerminal = {ReadScriptedKey, ScriptedKeyWaiting, CountBell};

Script Typed(const std::string& text, bool together = false) {
  Script script;
  for (const char c : text) {
    // The first of a burst finds the key before it placed; the rest arrive with it.
    script.push_back(
        {{KeyName::Character, static_cast<std::uint8_t>(c)}, together && !script.empty()});
  }
  return script;
}
Script Named(KeyName name) {
  return {{{name, 0}, false}};
}
Script Ctrl(char letter) {
  return Typed(std::string(1, static_cast<char>(letter - '@')));
}
Script operator+(Script a, const Script& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Script Repeat(const Script& keys, int times) {
  Script script;
  for (int i = 0; i < times; ++i) script = script + keys;
  return script;
}

const Script kHome = Named(KeyName::Home);
const Script kEnd = Named(KeyName::End);
const Script kLeft = Named(KeyName::Left);
const Script kRight = Named(KeyName::Right);
const Script kIns = Named(KeyName::Insert);
const Script kDel = Named(KeyName::Delete);
const Script kBackspace = Named(KeyName::Backspace);
const Script kEsc = Typed("\x1b");
const Script kTab = Typed("\t");

std::string RowText(const DisplayMemory& display, int row) {
  std::string text;
  for (int column = 1; column <= display.columns; ++column) {
    text += static_cast<char>(display.cells[row - 1][column - 1].code);
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

constexpr int kPromptRow = 11;
// A prompt of the tests' own, so that the dialogue's wording moves none of their columns:
// 22 characters, the last a blank, and the entry from column 23, 58 characters on its row.
const std::string kPrompt = "          entry...... ";

class LineInput : public ::testing::Test {
 protected:
  void SetUp() override { Start({true, true}); }
  void TearDown() override { ReplaceEntryTerminal(nullptr); }

  static void Start(ConsoleStatus status) {
    TakeNoteOfScreen({80, 25}, status);
    ClearScreen();
    SetForeground(14);
    SetCursorPosition(kPromptRow, 1);
    scripted = ScriptState{};
    ReplaceEntryTerminal(&kScriptedTerminal);
  }

  // Writes the prompt and edits a line with the script; the text returned.
  static std::string Edit(const Script& script, const std::string& prompt = kPrompt) {
    for (const char c : prompt) WriteCharacter(static_cast<std::uint8_t>(c));
    scripted.script = script;
    const CountedText text = ReadEntryLine();
    return std::string(text);
  }

  // The cursor as the editor showed it at its last wait, as an index from the entry's
  // start after a prompt written from column 1 of the prompt row.
  static int ShownIndex(int prompt_length = 22) {
    const DisplayMemory& display = scripted.at_last_wait;
    return (display.cursor_row - kPromptRow) * display.columns + display.cursor_column - 1 -
           prompt_length;
  }
  static bool ShownInsert() { return scripted.at_last_wait.cursor_shape == CursorShape::Insert; }
};

struct EditCase {
  const char* name;
  Script script;
  std::string text;
  int cursor;
  bool insert_mode;
  int bells;
};

TEST_F(LineInput, KeysEditTheText) {
  const std::string text255(255, '7');
  const std::string text250(250, '7');
  const EditCase cases[] = {
      {"typing", Typed("12.5"), "12.5", 4, false, 0},
      {"overwrite from Home", Typed("abc") + kHome + Typed("X"), "Xbc", 1, false, 0},
      {"overwrite past the end lengthens", Typed("abc") + kLeft + Typed("XYZ"), "abXYZ", 5, false,
       0},
      {"insert in the middle", Typed("1234") + kHome + kRight + kRight + kIns + Typed("9"), "12934",
       3, true, 0},
      {"Left switches insert off", Typed("1234") + kIns + kLeft, "1234", 3, false, 0},
      {"Ctrl+R toggles insert", Typed("12") + Ctrl('R'), "12", 2, true, 0},
      {"Ins twice", Typed("12") + kIns + kIns, "12", 2, false, 0},
      {"Ctrl+J switches insert off", Typed("12") + kIns + Typed("\n"), "12", 2, false, 0},
      {"Tab does not switch insert off", Typed("12") + kIns + kTab, "12      ", 8, true, 0},
      {"Backspace before the cursor", Typed("123") + kBackspace, "12", 2, false, 0},
      {"Ctrl+H is Backspace", Typed("123") + Ctrl('H'), "12", 2, false, 0},
      {"Backspace at 0 deletes under the cursor", Typed("123") + kHome + kBackspace, "23", 0, false,
       0},
      {"Backspace on nothing is silent", kBackspace, "", 0, false, 0},
      {"Del under the cursor", Typed("123") + kHome + kDel, "23", 0, false, 0},
      {"Del at the end does nothing", Typed("123") + kDel, "123", 3, false, 0},
      {"Right at the end places a blank", Typed("12") + kRight, "12 ", 3, false, 0},
      {"Ctrl+\\ is Right", Typed("12") + kHome + Ctrl('\\'), "12", 1, false, 0},
      {"Left at 0 does nothing", Typed("1") + kHome + kLeft, "1", 0, false, 0},
      {"Ctrl+] is Left", Typed("12") + Ctrl(']'), "12", 1, false, 0},
      {"Ctrl+K and Ctrl+N", Typed("123") + Ctrl('K') + Typed("9") + Ctrl('N'), "923", 3, false, 0},
      {"Ctrl+Left from d to a", Typed("abc def") + Repeat(kLeft, 3) + Named(KeyName::CtrlLeft),
       "abc def", 0, false, 0},
      {"Ctrl+Left from e to d", Typed("abc def") + Repeat(kLeft, 2) + Named(KeyName::CtrlLeft),
       "abc def", 4, false, 0},
      {"Ctrl+B over separators", Typed("ab, .cd") + Ctrl('B') + Ctrl('B'), "ab, .cd", 0, false, 0},
      {"Ctrl+Right from b to d", Typed("abc def") + kHome + kRight + Named(KeyName::CtrlRight),
       "abc def", 4, false, 0},
      {"Ctrl+F in the last word to the end", Typed("abc def") + kLeft + kLeft + Ctrl('F'),
       "abc def", 7, false, 0},
      {"Ctrl+Left switches insert off", Typed("ab") + kIns + Named(KeyName::CtrlLeft), "ab", 0,
       false, 0},
      {"Ctrl+End deletes to the end", Typed("12345") + kLeft + kLeft + Named(KeyName::CtrlEnd),
       "123", 3, false, 0},
      {"Ctrl+E is Ctrl+End", Typed("12345") + kHome + kIns + Ctrl('E'), "", 0, false, 0},
      {"Esc deletes the text", Typed("12345") + kIns + kEsc, "", 0, false, 0},
      {"Ctrl+U is Esc", Typed("12345") + Ctrl('U') + Typed("6"), "6", 1, false, 0},
      {"Tab at 3 places 5 blanks", Typed("abc") + kTab, "abc     ", 8, false, 0},
      {"Tab at 8 places 8", Typed("abcdefgh") + kTab, "abcdefgh        ", 16, false, 0},
      {"Tab in overwrite covers text", Typed("abcdefghij") + kHome + Ctrl('I'), "        ij", 8,
       false, 0},
      {"Ctrl+A and friends are characters", Ctrl('A') + Ctrl('Z') + Ctrl('W'), "\x01\x1a\x17", 3,
       false, 0},
      {"code 127 and above", Typed("\x7f\x80\xff"), "\x80\xff", 2, false, 0},
      {"F1 is silent", Typed("1") + Named(KeyName::Function), "1", 1, false, 0},
      {"unknown keys are silent", Typed("1") + Named(KeyName::Ignored), "1", 1, false, 0},
      {"keys that ring",
       Named(KeyName::Up) + Named(KeyName::Down) + Named(KeyName::PageUp) +
           Named(KeyName::PageDown) + Named(KeyName::CtrlHome) + Named(KeyName::CtrlPageUp) +
           Named(KeyName::CtrlPageDown) + Named(KeyName::ShiftTab) +
           Named(KeyName::ModifiedFunction) + Named(KeyName::AltBell) +
           Typed(std::string(1, '\0')) + Ctrl('G') + Ctrl('L') + Ctrl('^') + Ctrl('_'),
       "", 0, false, 15},
      {"the 256th character rings", Typed(text255) + Typed("8"), text255, 255, false, 1},
      {"Right at 255 rings", Typed(text255) + kRight, text255, 255, false, 1},
      {"insert at 255 rings", Typed(text255) + kHome + kIns + Typed("8"), text255, 0, true, 1},
      {"Tab past 255 rings", Typed(text250) + kTab, text250, 250, false, 1},
      {"overwrite at 255 does not ring", Typed(text255) + kHome + Typed("8"),
       "8" + text255.substr(1), 1, false, 0},
      // Characters that arrive together are placed, or refused, as one group.
      {"a group placed whole", Typed(text250) + Typed("12345", true), text250 + "12345", 255, false,
       0},
      {"a group refused whole", Typed(text250) + Typed("123456", true), text250, 250, false, 1},
      {"one by one up to the limit", Typed(text250) + Typed("123456"), text250 + "12345", 255,
       false, 1},
      // The first 16 are refused together, the last 4 then fit.
      {"groups of 16 at most", Typed(std::string(240, '1')) + Typed(std::string(20, '2'), true),
       std::string(240, '1') + "2222", 244, false, 1},
  };
  for (const EditCase& c : cases) {
    Start({true, true});
    EXPECT_EQ(Edit(c.script), c.text) << c.name;
    EXPECT_EQ(ShownIndex(), c.cursor) << c.name;
    EXPECT_EQ(ShownInsert(), c.insert_mode) << c.name;
    EXPECT_TRUE(scripted.at_last_wait.cursor_shown) << c.name;
    EXPECT_EQ(scripted.bells, c.bells) << c.name;
  }
}

TEST_F(LineInput, TheScreenFollowsTheText) {
  // Deleting redraws from the change and blanks what the text lost.
  EXPECT_EQ(Edit(Typed("12345") + kHome + kDel + kDel), "345");
  EXPECT_EQ(RowText(scripted.at_last_wait, kPromptRow), kPrompt + "345");
  EXPECT_EQ(RowText(Display(), kPromptRow), kPrompt + "345");

  Start({true, true});
  Edit(Typed("12345") + kEsc);
  EXPECT_EQ(RowText(scripted.at_last_wait, kPromptRow), kPrompt.substr(0, 21));
  EXPECT_EQ(scripted.at_last_wait.cursor_column, 23);

  // Control codes show as their symbols, in the current colour.
  Start({true, true});
  Edit(Ctrl('A') + Typed("1"));
  const DisplayCell cell = Display().cells[kPromptRow - 1][22];
  EXPECT_EQ(cell.code, 1);
  EXPECT_EQ(cell.attribute, 14);
}

TEST_F(LineInput, ALongTextWrapsAndTheCursorFollows) {
  const std::string text(100, '5');
  Edit(Typed(text) + kHome + Repeat(kRight, 60));
  const DisplayMemory& shown = scripted.at_last_wait;
  EXPECT_EQ(RowText(shown, kPromptRow), kPrompt + text.substr(0, 58));
  EXPECT_EQ(RowText(shown, kPromptRow + 1), text.substr(58));
  EXPECT_EQ(shown.cursor_row, kPromptRow + 1);
  EXPECT_EQ(shown.cursor_column, 3);
  // Enter writes to the text's end, so the line break starts below its last row.
  LineBreak();
  EXPECT_EQ(CursorPosition().row, kPromptRow + 2);
}

TEST_F(LineInput, AFullRowShowsTheCursorOnTheNextRow) {
  Edit(Typed(std::string(58, '5')));
  EXPECT_EQ(scripted.at_last_wait.cursor_row, kPromptRow + 1);
  EXPECT_EQ(scripted.at_last_wait.cursor_column, 1);
  LineBreak();
  EXPECT_EQ(CursorPosition().row, kPromptRow + 2) << "the row after the full one stays empty";
}

TEST_F(LineInput, AFullRowTypedAheadWithItsEnterStillLeavesTheNextRowEmpty) {
  // The whole line, Enter included, arrives at once (as from a redirected file).
  Edit(Typed(std::string(58, '5') + "\r", true));
  LineBreak();
  EXPECT_EQ(CursorPosition().row, kPromptRow + 2) << "the row after the full one stays empty";
}

TEST_F(LineInput, ATextReachingTheBottomScrollsAtOnce) {
  SetCursorPosition(24, 1);
  Edit(Typed(std::string(58, '5')) + Repeat(kLeft, 58));
  const DisplayMemory& shown = scripted.at_last_wait;
  EXPECT_EQ(RowText(shown, 23), kPrompt + std::string(58, '5'));
  EXPECT_EQ(RowText(shown, 24), "");
  EXPECT_EQ(shown.cursor_row, 23) << "the entry's start moved up with the text";
  EXPECT_EQ(shown.cursor_column, 23);
}

TEST_F(LineInput, APromptEndingInTheLastColumnStartsTheEntryOnTheNextRow) {
  const std::string prompt(80, 'p');
  Edit(Typed("12") + kLeft, prompt);
  EXPECT_EQ(RowText(scripted.at_last_wait, kPromptRow + 1), "12");
  EXPECT_EQ(scripted.at_last_wait.cursor_row, kPromptRow + 1);
  EXPECT_EQ(scripted.at_last_wait.cursor_column, 2);
}

TEST_F(LineInput, CtrlTShowsAndRemovesTheLabelRow) {
  Edit(Typed("12") + Ctrl('T'));
  EXPECT_TRUE(KeyLabelsShown());
  EXPECT_EQ(RowText(scripted.at_last_wait, 25), KeyLabelRow());
  EXPECT_EQ(RowText(scripted.at_last_wait, kPromptRow), kPrompt + "12");
  EXPECT_EQ(ShownIndex(), 2);
  // The next entry switches it off again; the row is blank, the flag outlives entries.
  scripted.script = Ctrl('T');
  scripted.next = 0;
  ReadEntryLine();
  EXPECT_FALSE(KeyLabelsShown());
  EXPECT_EQ(RowText(Display(), 25), "");
  EXPECT_EQ(RowText(Display(), kPromptRow), kPrompt + "12");
}

struct PromptedRows {
  std::string script_text;
  std::vector<std::string> rows;  // from the prompt row down
  float stored;
};

TEST_F(LineInput, InputNumbersAnswersRefusalsAndStoresOnlyOnAcceptance) {
  const std::string& redo = kRedoFromStartText;
  const PromptedRows cases[] = {
      {"15\r", {kPrompt + "15"}, 15.0f},
      {"\r", {kPrompt.substr(0, 21)}, 0.0f},
      {"abc\r7\r", {kPrompt + "abc", "", redo, kPrompt + "7"}, 7.0f},
      {"1E39\r2\r",
       {kPrompt + "1E39", "", Message(MessageGroup::NumberedError, 6), redo, kPrompt + "2"},
       2.0f},
      {"1.5%\r3\r",
       {kPrompt + "1.5%", "", Message(MessageGroup::NumberedError, 13), redo, kPrompt + "3"},
       3.0f},
      {"\x01\r4\r", {kPrompt + "\x01", "", redo, kPrompt + "4"}, 4.0f},
  };
  for (const PromptedRows& c : cases) {
    Start({true, true});
    scripted.script = Typed(c.script_text);
    float target = -99.0f;
    const std::array<float*, 1> targets = {&target};
    InputNumbers(kPrompt, targets);
    EXPECT_EQ(target, c.stored) << c.script_text;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(RowText(Display(), kPromptRow + static_cast<int>(i)), c.rows[i])
          << c.script_text << " row " << i;
    }
    EXPECT_EQ(CursorPosition().row, kPromptRow + static_cast<int>(c.rows.size()));
    EXPECT_EQ(CursorPosition().column, 1);
  }
}

// In a forked run: the scripted terminal answers the prompt "n? " with the script;
// the number stored.
float AnswerInChild(const Script& script) {
  scripted = ScriptState{};
  scripted.script = script;
  ReplaceEntryTerminal(&kScriptedTerminal);
  float target = 0;
  const std::array<float*, 1> targets = {&target};
  InputNumbers("n? ", targets);
  return target;
}

// Standard output redirected: the entry is edited on the screen and reaches standard
// output once, with its line break, at Enter.
TEST(LineInputRedirected, OutputRedirectedGetsTheTextOnceAtEnter) {
  const ForkedRun run = RunForked([] {
    TakeNoteOfScreen({80, 25}, {false, true});
    ClearScreen();
    const float target = AnswerInChild(Typed("129") + kBackspace + Typed("x\r34\r"));
    // The screen shows the last entry where the screen's own cursor had it.
    if (target != 34.0f || RowText(Display(), 1) != "12x" || RowText(Display(), 2) != "34" ||
        CursorPosition().row != 3) {
      _exit(3);
    }
    FlushStandardOutput();
    _exit(0);
  });
  EXPECT_TRUE(run.ExitedWithZero()) << run.status;
  EXPECT_EQ(run.output, "n? 12x\r\n\r\n" + kRedoFromStartText + "\r\nn? 34\r\n");
}

TEST(LineInputRedirected, BothRedirectedLeaveTheScreenAlone) {
  const ForkedRun run = RunForked([] {
    TakeNoteOfScreen({80, 25}, {false, false});
    ClearScreen();
    SetCursorPosition(5, 7);
    const float target = AnswerInChild(Typed("12") + kHome + Ctrl('T') + Ctrl('T') + Typed("3\r"));
    const DisplayMemory& display = Display();
    bool blank = true;
    for (int row = 1; row <= 25; ++row) blank = blank && RowText(display, row).empty();
    const CursorRecord cursor = CursorPosition();
    if (target != 32.0f || !blank || display.cursor_shown || cursor.row != 5 ||
        cursor.column != 7) {
      _exit(3);
    }
    FlushStandardOutput();
    _exit(0);
  });
  EXPECT_TRUE(run.ExitedWithZero()) << run.status;
  EXPECT_EQ(run.output, "n? 32\r\n");
}

TEST(LineInputEndings, CtrlCEndsTheRunWithABreak) {
  const ForkedRun run = RunForked([] {
    InstallRunEndings();
    TakeNoteOfScreen({80, 25}, {false, true});
    ClearScreen();
    AnswerInChild(Typed("12") + kLeft + kLeft + Ctrl('C') + Typed("5"));
  });
  EXPECT_TRUE(run.ExitedWithZero()) << run.status;
  EXPECT_EQ(run.output, "n? " + kBreakText);
}

TEST(LineInputEndings, TheEndOfRedirectedInputIsError62) {
  const ForkedRun run = RunForked([] {
    InstallRunEndings();
    TakeNoteOfScreen({80, 25}, {false, false});
    ClearScreen();
    AnswerInChild(Typed("12") + Named(KeyName::EndOfInput));
  });
  EXPECT_TRUE(run.ExitedWithZero()) << run.status;
  EXPECT_EQ(run.output.rfind("n? \r\n" + ReportLead(62), 0), 0u) << run.output;
}

}  // namespace
