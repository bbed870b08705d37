// The screen model on the display memory: placement, wrapping, scrolling, colours,
// the hardware cursor, entry echo, the key label row, and redirected output bytes.
//
// Its divisions, in order: placement of text and number items; wrapping, scrolling and
// line breaks; attributes and colours; the hardware cursor; entry echo; the key label
// row and the layouts; redirected standard output.
#include "console/screen_output.hpp"

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/streams.hpp"

namespace {

// Rows and columns count from 1 as on the screen, while the cell arrays count from 0. Trailing
// blanks are kept, so the result is always as long as the display is wide.
std::string RowText(int row) {
  const DisplayMemory& display = Display();
  std::string text;
  for (int column = 1; column <= display.columns; ++column) {
    text += static_cast<char>(display.cells[row - 1][column - 1].code);
  }
  return text;
}

// For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
// erased and the result is empty.
std::string RowTrimmed(int row) {
  std::string text = RowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool RowAttributes(int row, std::uint8_t attribute) {
  const DisplayMemory& display = Display();
  for (int column = 1; column <= display.columns; ++column) {
    if (display.cells[row - 1][column - 1].attribute != attribute) return false;
  }
  return true;
}

void Print(const std::string& text, ItemEnd end = ItemEnd::Semicolon) {
  PrintText(text, end);
}

// Each text ends with a line break, so filling the last text row also scrolls: 24 rows on a 25-row
// screen push out "row 1".
void FillRowsWithTheirNumbers(int rows) {
  for (int row = 1; row <= rows; ++row) Print("row " + std::to_string(row), ItemEnd::EndOfLine);
}

// Each test sets the console status it needs; afterwards the real one is noted again,
// for the tests of other modules that run in the same process.
class ScreenOutput : public ::testing::Test {
 protected:
  // The status is set by hand, so the tests do not depend on where they are run. Clearing then
  // gives each test a blank screen with the cursor at row 1, column 1.
  void SetUp() override {
    TakeNoteOfScreen({80, 25}, {true, true});
    ClearScreen();
  }
  void TearDown() override { TakeNoteOfScreen(); }
};

// Column 81, as a start or as a result, is the pending wrap: the row is full and the cursor has
// not yet moved on.
struct PlacementCase {
  const char* name;
  int start_column;  // the cursor is put there on row 3 first
  std::size_t length;
  ItemEnd end;
  std::vector<std::string> rows_3_to_6;  // trimmed; 'x' marks the item's characters
  CursorRecord cursor;
};

// An item that does not fit in the rest of the row starts on the next one, unless it already
// stands at column 1. So 300 characters at column 2 break first, fill rows 4 to 6 and leave 60 on
// row 7, with the cursor at column 61. At column 1 they need no break and end on row 6.
TEST_F(ScreenOutput, ItemsArePlacedWholeAndBreakOnlyWhenTheyDoNotFit) {
  const std::string full(80, 'x');
  const PlacementCase cases[] = {
      {"exactly fills the rest",
       71,
       10,
       ItemEnd::Semicolon,
       {std::string(70, ' ') + std::string(10, 'x'), "", "", ""},
       {3, 81}},
      {"exact fill then one line break",
       71,
       10,
       ItemEnd::EndOfLine,
       {std::string(70, ' ') + std::string(10, 'x'), "", "", ""},
       {4, 1}},
      {"one cell short breaks first", 75, 7, ItemEnd::Semicolon, {"", "xxxxxxx", "", ""}, {4, 8}},
      {"100 at column 30",
       30,
       100,
       ItemEnd::Semicolon,
       {"", full, std::string(20, 'x'), ""},
       {5, 21}},
      {"300 at column 1 needs no break",
       1,
       300,
       ItemEnd::Semicolon,
       {full, full, full, std::string(60, 'x')},
       {6, 61}},
      {"300 at column 2 breaks first", 2, 300, ItemEnd::Semicolon, {"", full, full, full}, {7, 61}},
      {"255 at column 1 fits",
       1,
       255,
       ItemEnd::Semicolon,
       {full, full, full, std::string(15, 'x')},
       {6, 16}},
      {"empty with Semicolon", 40, 0, ItemEnd::Semicolon, {"", "", "", ""}, {3, 40}},
      {"empty with EndOfLine mid-row ends the row",
       40,
       0,
       ItemEnd::EndOfLine,
       {"", "", "", ""},
       {4, 1}},
      {"empty with EndOfLine at column 1 is an empty line",
       1,
       0,
       ItemEnd::EndOfLine,
       {"", "", "", ""},
       {4, 1}},
      {"empty in pending wrap", 81, 0, ItemEnd::EndOfLine, {"", "", "", ""}, {4, 1}},
      {"one character in pending wrap goes to the next row",
       81,
       1,
       ItemEnd::Semicolon,
       {"", "x", "", ""},
       {4, 2}},
  };
  for (const PlacementCase& test : cases) {
    SCOPED_TRACE(test.name);
    ClearScreen();
    SetCursorPosition(3, test.start_column);
    PrintText(std::string(test.length, 'x'), test.end);
    for (int row = 3; row <= 6; ++row) EXPECT_EQ(RowTrimmed(row), test.rows_3_to_6[row - 3]);
    // Nothing may be written above the starting row, and no case may scroll.
    EXPECT_EQ(RowTrimmed(2), "");
    EXPECT_EQ(CursorPosition().row, test.cursor.row);
    EXPECT_EQ(CursorPosition().column, test.cursor.column);
  }
}

// The trailing blank belongs to the item, so it counts both in the cursor movement and in the
// decision whether the item fits.
TEST_F(ScreenOutput, NumberItemsAreTheirDisplayTextAndOneBlank) {
  const struct {
    float value;
    const char* item;
  } cases[] = {
      {-0.0f, " 0 "}, {1234566.5f, " 1234567 "}, {0.01234567f, " 1.234567E-02 "}, {-2.5f, "-2.5 "}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.item);
    SetCursorPosition(2, 1);
    PrintNumber(test.value, ItemEnd::Semicolon);
    EXPECT_EQ(RowText(2).substr(0, std::string(test.item).size()), test.item);
    EXPECT_EQ(CursorPosition().column, 1 + static_cast<int>(std::string(test.item).size()));
  }
  // " 12345 " is 7 characters: at column 75 only 6 cells are left, so it breaks first
  // although its digits alone would fit.
  SetCursorPosition(5, 75);
  PrintNumber(12345.0f, ItemEnd::EndOfLine);
  EXPECT_EQ(RowTrimmed(5), "");
  EXPECT_EQ(RowTrimmed(6), " 12345");
  EXPECT_EQ(CursorPosition().row, 7);
  // From column 74 seven cells are left, exactly the length of " 12345 ", so there is no break and
  // the wrap stays pending.
  SetCursorPosition(8, 74);
  PrintNumber(12345.0f, ItemEnd::Semicolon);
  EXPECT_EQ(RowTrimmed(8), std::string(73, ' ') + " 12345");
  EXPECT_EQ(CursorPosition().column, 81);
}

// Row 24 is the last text row, so an early wrap would show as a scroll. Filling it must leave the
// text in place with the cursor at column 81.
TEST_F(ScreenOutput, PendingWrapHoldsUntilTheNextCharacterOrLineBreak) {
  SetCursorPosition(24, 1);
  Print(std::string(80, 'a'));
  EXPECT_EQ(CursorPosition().row, 24);
  EXPECT_EQ(CursorPosition().column, 81);
  EXPECT_EQ(RowText(24), std::string(80, 'a'));  // not scrolled yet
  EXPECT_EQ(Display().cursor_column, 81);        // the video record follows
  // This character carries out the held break: the full row scrolls up to 23 and the 'b' lands in
  // column 1 of row 24.
  WriteCharacter('b');
  EXPECT_EQ(RowTrimmed(23), std::string(80, 'a'));
  EXPECT_EQ(RowTrimmed(24), "b");
  EXPECT_EQ(CursorPosition().row, 24);
  EXPECT_EQ(CursorPosition().column, 2);
}

// Row 25 lies outside the scrolled area, so the label text saved here must still be there after
// each scroll.
TEST_F(ScreenOutput, ScrollingMovesTheTextAreaOnlyAndBringsInTheFillAttribute) {
  ShowKeyLabels(true);
  const std::string labels = RowText(25);
  FillRowsWithTheirNumbers(24);  // the 24th line break scrolls once
  EXPECT_EQ(RowTrimmed(1), "row 2");
  EXPECT_EQ(RowTrimmed(23), "row 24");
  EXPECT_EQ(RowTrimmed(24), "");
  EXPECT_EQ(RowText(25), labels);
  SetForeground(14);
  LineBreak();
  EXPECT_EQ(RowTrimmed(1), "row 3");
  EXPECT_TRUE(RowAttributes(24, 14));
  // Row 23 is the blank row that came in with the first scroll, before the colour changed. It
  // moves up with its own attribute; only the new row 24 takes the current one.
  EXPECT_TRUE(RowAttributes(23, 7));
  EXPECT_EQ(RowText(25), labels);
  EXPECT_EQ(CursorPosition().row, 24);
  // A line break from the bottom row also lands on the last row of the text area.
  SetCursorPosition(25, 5);
  LineBreak();
  EXPECT_EQ(RowTrimmed(1), "row 4");
  EXPECT_EQ(CursorPosition().row, 24);
  EXPECT_EQ(CursorPosition().column, 1);
  EXPECT_EQ(RowText(25), labels);
}

// Row 24 shows the difference from LineBreak: a second call there leaves the cursor on the row and
// "row 1" at the top, where a real break would have scrolled it away. From row 25 the record goes
// back to row 24.
TEST_F(ScreenOutput, NoteLineBreakMovesTheRecordWithoutScrolling) {
  FillRowsWithTheirNumbers(23);
  Print("last");
  NoteLineBreak();
  EXPECT_EQ(CursorPosition().row, 24);
  EXPECT_EQ(CursorPosition().column, 1);
  EXPECT_EQ(RowTrimmed(24), "last");
  NoteLineBreak();
  EXPECT_EQ(CursorPosition().row, 24);
  EXPECT_EQ(RowTrimmed(1), "row 1");
  SetCursorPosition(25, 9);
  NoteLineBreak();
  EXPECT_EQ(CursorPosition().row, 24);
  EXPECT_EQ(Display().cursor_row, 24);
}

// Colours 16 to 31 set bit 7 and keep the low four bits of the colour: 23 is 16 + 7 and gives 128
// + 7 = 135. ClearScreen must fill all rows, the bottom one included, with the current attribute
// and not reset it.
TEST_F(ScreenOutput, AttributeBytesAndColoursKeptAcrossClearScreen) {
  const struct {
    int colour;
    std::uint8_t attribute;
  } cases[] = {{0, 0}, {7, 7}, {14, 14}, {15, 15}, {16, 128}, {23, 135}, {30, 142}, {31, 143}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.colour);
    SetForeground(test.colour);
    ClearScreen();
    for (int row = 1; row <= 25; ++row) EXPECT_TRUE(RowAttributes(row, test.attribute));
    Print("A");
    EXPECT_EQ(Display().cells[0][0].attribute, test.attribute);
  }
}

// A new colour applies only to what is written afterwards: cell 0 keeps 7 and cell 4, the first of
// "yellow", has 14. The two words take ten cells, so the cursor ends at column 11.
TEST_F(ScreenOutput, SetForegroundLeavesTheScreenAndTheRecordAlone) {
  Print("grey");
  SetForeground(14);
  Print("yellow");
  EXPECT_EQ(Display().cells[0][0].attribute, 7);
  EXPECT_EQ(Display().cells[0][4].attribute, 14);
  EXPECT_EQ(CursorPosition().column, 11);
}

// The screen is noted again because SetUp has already cleared it once; the clear below is then the
// first after a note. The cell put in between has another attribute, so leftovers would be seen.
TEST_F(ScreenOutput, FirstClearScreenBlanksEverythingInAttributeSeven) {
  TakeNoteOfScreen({80, 25}, {true, true});
  PutCell(5, 5, 'z', 0x1f);
  ClearScreen();
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(RowTrimmed(row), "");
    EXPECT_TRUE(RowAttributes(row, 7));
  }
}

// Operations that draw or move the cursor must hide it, so that it does not stay behind at an old
// place. Those that only change or read records leave it shown.
TEST_F(ScreenOutput, OperationsThatWriteOrPlaceHideTheHardwareCursor) {
  const struct {
    const char* name;
    std::function<void()> operation;
    bool stays_shown;
  } cases[] = {
      {"WriteCharacter", [] { WriteCharacter('a'); }, false},
      {"LineBreak", [] { LineBreak(); }, false},
      {"ClearScreen", [] { ClearScreen(); }, false},
      {"SetCursorPosition", [] { SetCursorPosition(3, 3); }, false},
      {"PrintText", [] { Print("abc"); }, false},
      {"HideCursor", [] { HideCursor(); }, false},
      {"SetForeground", [] { SetForeground(14); }, true},
      {"NoteLineBreak", [] { NoteLineBreak(); }, true},
      {"queries", [] { (void)CursorPosition(), (void)ScreenLayout(); }, true},
      {"SetEntryEcho", [] { SetEntryEcho(false); }, true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // Shown again for every case, because the operation before may have hidden it.
    ShowCursor(CursorShape::Insert);
    EXPECT_TRUE(Display().cursor_shown);
    test.operation();
    EXPECT_EQ(Display().cursor_shown, test.stays_shown);
  }
}

// The second ShowCursor comes without a hide in between, so the shape must change on a cursor that
// is already shown.
TEST_F(ScreenOutput, ShowCursorStandsAtTheRecordInTheGivenShape) {
  SetCursorPosition(7, 12);
  ShowCursor(CursorShape::Insert);
  EXPECT_EQ(Display().cursor_row, 7);
  EXPECT_EQ(Display().cursor_column, 12);
  EXPECT_EQ(Display().cursor_shape, CursorShape::Insert);
  ShowCursor(CursorShape::Normal);
  EXPECT_EQ(Display().cursor_shape, CursorShape::Normal);
}

// In echo mode a code is never acted on, so 13 and 10 take a cell like the others and the 256
// codes fill 256 cells in a row.
TEST_F(ScreenOutput, EntryEchoDrawsEveryCodeAsACell) {
  SetCursorPosition(2, 79);
  SetEntryEcho(true);
  for (int code = 0; code < 256; ++code) WriteCharacter(static_cast<std::uint8_t>(code));
  SetEntryEcho(false);
  // Two cells on row 2, then 254 more from column 1 of row 3 on.
  EXPECT_EQ(Display().cells[1][78].code, 0);
  EXPECT_EQ(Display().cells[1][79].code, 1);
  for (int code = 2; code < 256; ++code) {
    // Cells are counted from row 3, column 1: code 255 has index 253, which is 3 rows and 13
    // columns on, so row 6, column 14.
    const int index = code - 2;
    EXPECT_EQ(Display().cells[2 + index / 80][index % 80].code, code);
  }
  EXPECT_EQ(CursorPosition().row, 6);
  EXPECT_EQ(CursorPosition().column, 15);  // code 255 in column 14
  // Back in normal mode 13 and 10 break lines again.
  WriteCharacter(13);
  EXPECT_EQ(CursorPosition().row, 7);
  EXPECT_EQ(CursorPosition().column, 1);
}

// Each label takes eight columns, so ten fit on 80 columns and five on 40.
TEST_F(ScreenOutput, KeyLabelRowInSlotsOfEightColumns) {
  ShowKeyLabels(true);
  EXPECT_TRUE(KeyLabelsShown());
  EXPECT_EQ(RowText(25),
            "1       2       3       4       5       6       7       8       9       10      ");
  // The labels are drawn again by ClearScreen, in the colour current at that time.
  SetForeground(14);
  ClearScreen();
  EXPECT_EQ(RowTrimmed(25),
            "1       2       3       4       5       6       7       8       9       10");
  EXPECT_TRUE(RowAttributes(25, 14));
  // The cursor is put away from the start so that a label row which moved it while being blanked
  // would be noticed.
  SetCursorPosition(4, 6);
  ShowKeyLabels(false);
  EXPECT_FALSE(KeyLabelsShown());
  EXPECT_EQ(RowTrimmed(25), "");
  EXPECT_EQ(CursorPosition().row, 4);
  EXPECT_EQ(CursorPosition().column, 6);

  TakeNoteOfScreen({40, 25}, {true, true});
  ShowKeyLabels(true);
  EXPECT_EQ(RowText(25), "1       2       3       4       5       ");
}

// The last text row is always one above the bottom, whatever the height. ScreenLayout must answer
// as soon as the size is noted; the display memory is checked after a clear.
TEST_F(ScreenOutput, LayoutOfTheScreensNoted) {
  for (const ScreenSize size :
       {ScreenSize{80, 25}, ScreenSize{40, 25}, ScreenSize{80, 43}, ScreenSize{80, 50}}) {
    TakeNoteOfScreen(size, {true, true});
    EXPECT_EQ(ScreenLayout().width, size.width);
    EXPECT_EQ(ScreenLayout().rows, size.rows);
    ClearScreen();
    EXPECT_EQ(Display().columns, size.width);
    EXPECT_EQ(Display().rows, size.rows);
    SetCursorPosition(size.rows - 1, size.width);
    Print("ab");  // does not fit: breaks first, on the last text row, so scrolls
    EXPECT_EQ(CursorPosition().row, size.rows - 1);
    EXPECT_EQ(RowTrimmed(size.rows - 1), "ab");
  }
}

// A colour outside 0 to 31 ends the process with exit code 0, so each call runs in a child process
// of the test framework.
TEST(ScreenOutputDeathTest, ColourAbove31IsAnIllegalFunctionCall) {
  EXPECT_EXIT(SetForeground(32), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(SetForeground(-1), ::testing::ExitedWithCode(0), "");
}

// Standard output goes to a temporary file while a test writes.
class RedirectedOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = tmpfile();
    ASSERT_NE(file_, nullptr);
    // Output the framework has buffered so far must leave before the switch, or it would end up in
    // the file and in the compared bytes.
    fflush(stdout);
    // This copy keeps the original output open while descriptor 1 points to the file; Written
    // needs it to switch back.
    saved_ = dup(STDOUT_FILENO);
    dup2(fileno(file_), STDOUT_FILENO);
  }
  void TearDown() override {
    // A test that ended early has not called Written, so standard output is put back here. This
    // comes before the console is noted again, so that the note is not taken from the temporary
    // file.
    if (saved_ >= 0) Written();
    fclose(file_);
    TakeNoteOfScreen();
  }
  // Puts standard output back and gives what was written to it.
  std::string Written() {
    // Bytes still held in a buffer must go out while descriptor 1 is the file; after the switch
    // they would reach the real output and be missing here.
    FlushStandardOutput();
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    // Marks standard output as restored, so that TearDown does not restore it a second time.
    saved_ = -1;
    std::string bytes;
    // The duplicated descriptor shares its position with file_, so the writes have left it at the
    // end; reading has to start over.
    rewind(file_);
    for (int c = fgetc(file_); c != EOF; c = fgetc(file_)) bytes += static_cast<char>(c);
    return bytes;
  }
  FILE* file_ = nullptr;
  // Holds a descriptor only while standard output is redirected, otherwise -1.
  int saved_ = -1;
};

// The column is counted for the file apart from the cursor record. After 78 characters "abc" does
// not fit and goes to a new line; 10 and 13 then give one CR LF each. "d" and 79 more fill the
// line exactly, so "z" breaks first.
TEST_F(RedirectedOutput, TextGoesToStandardOutputWithCrLfAndColumnsCountedThere) {
  TakeNoteOfScreen({80, 25}, {false, true});
  ClearScreen();
  SetForeground(14);
  Print("ABC", ItemEnd::EndOfLine);
  Print("", ItemEnd::EndOfLine);
  Print(std::string(78, 'x'));
  Print("abc");  // column 79: does not fit, a line break first
  WriteCharacter(10);
  WriteCharacter(13);
  ClearScreen();  // writes nothing and keeps the output column
  Print("d");
  Print(std::string(79, 'y'));  // column 2: 79 more fit exactly
  Print("z");                   // column 81: breaks first
  PrintNumber(7.0f, ItemEnd::EndOfLine);
  const std::string written = Written();
  EXPECT_EQ(written, "ABC\r\n\r\n" + std::string(78, 'x') + "\r\nabc\r\n\r\nd" +
                         std::string(79, 'y') + "\r\nz 7 \r\n");
  // The text went only to the file: the screen is blank and the cursor record has not moved.
  // ClearScreen still worked on the display memory, which therefore has attribute 14.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowTrimmed(row), "");
  EXPECT_TRUE(RowAttributes(1, 14));
  EXPECT_EQ(CursorPosition().row, 1);
  EXPECT_EQ(CursorPosition().column, 1);
}

// The cursor is hidden even though the character and the line break go to the file and draw
// nothing on the screen.
TEST_F(RedirectedOutput, WritingToTheFileHidesTheHardwareCursorToo) {
  TakeNoteOfScreen({80, 25}, {false, true});
  ClearScreen();
  ShowCursor(CursorShape::Normal);
  WriteCharacter('a');
  EXPECT_FALSE(Display().cursor_shown);
  ShowCursor(CursorShape::Normal);
  LineBreak();
  EXPECT_FALSE(Display().cursor_shown);
  EXPECT_EQ(Written(), "a\r\n");
}

// The first long item does not fit after "a" and gets a line break before it, but none at every 80
// characters. The second starts at column 1 and needs no extra break.
TEST_F(RedirectedOutput, LongItemsAreNotSplitInTheFile) {
  TakeNoteOfScreen({80, 25}, {false, false});
  Print("a");
  Print(std::string(300, 'b'), ItemEnd::EndOfLine);
  Print(std::string(300, 'c'), ItemEnd::EndOfLine);
  EXPECT_EQ(Written(), "a\r\n" + std::string(300, 'b') + "\r\n" + std::string(300, 'c') + "\r\n");
}

// Normal text follows the output status alone. Echo goes to the screen if either input or output
// is a console, and nowhere if neither is; it never goes to the file.
TEST_F(RedirectedOutput, EntryEchoDestinations) {
  const struct {
    ConsoleStatus console;
    bool on_screen;
  } cases[] = {
      {{true, true}, true}, {{true, false}, true}, {{false, true}, true}, {{false, false}, false}};
  std::string expected_file;
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message()
                 << test.console.output_is_console << test.console.input_is_console);
    TakeNoteOfScreen({80, 25}, test.console);
    ClearScreen();
    Print("P");  // normal mode: the screen or the file
    // The file is not emptied between cases, so the expected bytes add up to "PP" from the two
    // cases with redirected output.
    if (!test.console.output_is_console) expected_file += "P";
    SetEntryEcho(true);
    WriteCharacter('e');
    WriteCharacter(13);  // a cell in echo mode, not a line break
    LineBreak();
    SetEntryEcho(false);
    // With output on the console "P" has taken column 1 and the echo starts at 2; otherwise "P" is
    // in the file and the screen is still at column 1.
    const int column = test.console.output_is_console ? 2 : 1;
    if (test.on_screen) {
      EXPECT_EQ(Display().cells[0][column - 1].code, 'e');
      EXPECT_EQ(Display().cells[0][column].code, 13);
      EXPECT_EQ(CursorPosition().row, 2);
    } else {
      EXPECT_EQ(RowTrimmed(1), "");
      EXPECT_EQ(CursorPosition().row, 1);
      EXPECT_EQ(CursorPosition().column, 1);
    }
  }
  EXPECT_EQ(Written(), expected_file);
}

}  // namespace
