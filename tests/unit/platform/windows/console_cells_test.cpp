/*
 * Checks how a text screen kept as code page 437 cells becomes Windows console cells, one cell at
 * a time and as a whole. The whole-screen tests keep one ConsoleCells across several calls of
 * UpdateConsoleCells: each call compares the display with it, brings it up to date and returns the
 * rectangle to write. The calls therefore build on one another, and their order matters.
 */
#include "platform/windows/console_cells.hpp"

#include <gtest/gtest.h>

namespace {

DisplayMemory BlankDisplay() {
  // The empty braces leave the cells zeroed, with attribute 0, so the loop below gives them spaces
  // in attribute 7.
  DisplayMemory display = {80, 25, {}, 1, 1, false, CursorShape::Normal, 0, 0};
  for (auto& row : display.cells) {
    for (DisplayCell& cell : row) cell = {' ', 7};
  }
  return display;
}

TEST(ConsoleCells, GlyphsAreTheirCodePage437CharactersAndBlinkIsDropped) {
  struct CellCase {
    DisplayCell cell;
    wchar_t glyph;
    WORD attribute;
  };
  // Attribute 0x8E loses its top bit, blink, and becomes 0x0E, while 0x1F has no such bit and
  // stays.
  const CellCase cases[] = {
      {{'A', 14}, L'A', 14},       {{1, 7}, 0x263A, 7},       {{0, 7}, L' ', 7},
      {{186, 0x1F}, 0x2551, 0x1F}, {{160, 0x8E}, 0xE1, 0x0E}, {{255, 7}, L' ', 7},
  };
  for (const CellCase& c : cases) {
    const CHAR_INFO shown = ConsoleCell(c.cell);
    EXPECT_EQ(shown.Char.UnicodeChar, c.glyph) << int{c.cell.code};
    EXPECT_EQ(shown.Attributes, c.attribute) << int{c.cell.code};
  }
}

// Columns and rows from 0, as the console counts them.
bool AreaIs(const ChangedArea& changed, SHORT left, SHORT top, SHORT right, SHORT bottom) {
  const SMALL_RECT& area = changed.area;
  return changed.any && area.Left == left && area.Top == top && area.Right == right &&
         area.Bottom == bottom;
}

TEST(ConsoleCells, OnlyTheRectangleAroundWhatChangedIsWritten) {
  DisplayMemory display = BlankDisplay();
  ConsoleCells shown = {};
  EXPECT_TRUE(AreaIs(UpdateConsoleCells(display, shown, std::nullopt), 0, 0, 79, 24))
      << "all of it at first";

  EXPECT_FALSE(UpdateConsoleCells(display, shown, std::nullopt).any) << "nothing changed";

  display.cells[2][9] = {'x', 7};   // row 3, column 10
  display.cells[4][1] = {' ', 14};  // row 5, column 2: only the colour differs
  // Columns 9 and 1 and rows 2 and 4 span left 1, top 2, right 9, bottom 4, unchanged cells
  // between them included.
  EXPECT_TRUE(AreaIs(UpdateConsoleCells(display, shown, std::nullopt), 1, 2, 9, 4));
  EXPECT_EQ(shown.cells[2][9].Char.UnicodeChar, L'x');
  EXPECT_EQ(shown.cells[4][1].Attributes, 14);
}

TEST(ConsoleCells, TheConsolesOwnAttributeForEveryCellLeavesColoursAloneUnwritten) {
  constexpr WORD kOwn = 0x1F;
  DisplayMemory display = BlankDisplay();
  display.cells[5][10] = {'C', 14};
  display.cells[6][0] = {186, 0x8E};
  ConsoleCells shown = {};
  UpdateConsoleCells(display, shown, kOwn);
  int other_attributes = 0;
  for (int row = 0; row < display.rows; ++row) {
    for (int column = 0; column < display.columns; ++column) {
      other_attributes += shown.cells[row][column].Attributes != kOwn;
    }
  }
  EXPECT_EQ(other_attributes, 0);
  EXPECT_EQ(shown.cells[5][10].Char.UnicodeChar, L'C');
  EXPECT_EQ(shown.cells[6][0].Char.UnicodeChar, 0x2551);

  display.cells[4][1] = {' ', 14};
  // With kOwn in place of 14, the cell is the same space as before.
  EXPECT_FALSE(UpdateConsoleCells(display, shown, kOwn).any) << "a colour alone shows no change";
  display.cells[4][1] = {'y', 14};
  EXPECT_TRUE(AreaIs(UpdateConsoleCells(display, shown, kOwn), 1, 4, 1, 4));
}

}  // namespace
