// The display memory below the screen model: the text mode found on a terminal of a
// given size, and the teletype output that the reports write.
#include <gtest/gtest.h>

#include <string>

#include "console/screen_output.hpp"
#include "display/video.hpp"

namespace {

// The terminal size is written rows first, the mode columns first. From 80 columns up the mode has
// 80, below that 40. Heights of exactly 43 and 50 are kept, while near misses such as 44 and 49
// give 25 rows, as does a size of 0 by 0.
TEST(DisplayMode, FoundFromTheTerminalSize) {
  const struct {
    TerminalSize terminal;
    DisplayMode mode;
  } cases[] = {
      {{0, 0}, {80, 25}},   {{25, 80}, {80, 25}}, {{24, 80}, {80, 25}}, {{60, 200}, {80, 25}},
      {{25, 79}, {40, 25}}, {{10, 20}, {40, 25}}, {{43, 80}, {80, 43}}, {{50, 132}, {80, 50}},
      {{44, 80}, {80, 25}}, {{49, 80}, {80, 25}}, {{43, 40}, {40, 43}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << test.terminal.rows << "x" << test.terminal.columns);
    const DisplayMode mode = DisplayModeFor(test.terminal);
    EXPECT_EQ(mode.columns, test.mode.columns);
    EXPECT_EQ(mode.rows, test.mode.rows);
  }
}

// Rows and columns count from 1 as on the screen, while the cell array counts from 0.
std::string RowTrimmed(int row) {
  std::string text;
  for (int column = 1; column <= Display().columns; ++column) {
    text += static_cast<char>(Display().cells[row - 1][column - 1].code);
  }
  // On a blank row the search returns npos, and adding 1 wraps it to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

class Teletype : public ::testing::Test {
 protected:
  void TearDown() override { TakeNoteOfScreen(); }  // the real console status again
};

void Type(const std::string& text) {
  for (const char c : text) TeletypeOutput(static_cast<std::uint8_t>(c));
}

TEST_F(Teletype, ReportTextAtTheHardwareCursorKeepingAttributes) {
  TakeNoteOfScreen({80, 25}, {true, true});
  SetForeground(14);
  ClearScreen();
  SetCursorPosition(3, 5);
  // After the line break, "at" stands on row 4; the carriage return lets A overwrite a, and the
  // backspace lets B overwrite A, leaving "Bt" with the cursor on column 2.
  Type("Error 5\r\nat\rA\bB");
  EXPECT_EQ(RowTrimmed(3), "    Error 5");
  EXPECT_EQ(RowTrimmed(4), "Bt");
  EXPECT_EQ(Display().cells[2][4].attribute, 14);
  EXPECT_EQ(Display().cursor_row, 4);
  EXPECT_EQ(Display().cursor_column, 2);
}

TEST_F(Teletype, LineFeedOnTheLastTextRowScrollsTheTextAreaOnly) {
  TakeNoteOfScreen({80, 25}, {true, true});
  ClearScreen();
  ShowKeyLabels(true);
  PrintText("top", ItemEnd::Semicolon);
  SetCursorPosition(24, 1);
  // The 80 letters fill row 24, and the x needs a new line, which scrolls once; the final line
  // feed scrolls again. So the letters end on row 22 and the x on row 23, while the key labels on
  // row 25 stay.
  Type(std::string(80, 'w') + "x\r\n");
  EXPECT_EQ(RowTrimmed(1), "");
  EXPECT_EQ(RowTrimmed(22), std::string(80, 'w'));
  EXPECT_EQ(RowTrimmed(23), "x");
  EXPECT_EQ(RowTrimmed(24), "");
  EXPECT_EQ(RowTrimmed(25).substr(0, 1), "1");
  EXPECT_EQ(Display().cursor_row, 24);
  EXPECT_EQ(Display().cursor_column, 1);
}

}  // namespace
