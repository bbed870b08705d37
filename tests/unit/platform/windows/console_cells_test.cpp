#include "platform/windows/console_cells.hpp"

#include <gtest/gtest.h>

namespace {

DisplayMemory BlankDisplay() {
  DisplayMemory display = {80, 25, {}, 1, 1, false, CursorShape::Normal};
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

TEST(ConsoleCells, OnlyTheRectangleAroundWhatChangedIsWritten) {
  DisplayMemory display = BlankDisplay();
  ConsoleCells shown = {};
  const ChangedArea first = UpdateConsoleCells(display, shown);
  ASSERT_TRUE(first.any);
  EXPECT_EQ(first.area.Left, 0);
  EXPECT_EQ(first.area.Top, 0);
  EXPECT_EQ(first.area.Right, 79);
  EXPECT_EQ(first.area.Bottom, 24);

  EXPECT_FALSE(UpdateConsoleCells(display, shown).any) << "nothing changed";

  display.cells[2][9] = {'x', 7};   // row 3, column 10
  display.cells[4][1] = {' ', 14};  // row 5, column 2: only the colour differs
  const ChangedArea second = UpdateConsoleCells(display, shown);
  ASSERT_TRUE(second.any);
  EXPECT_EQ(second.area.Left, 1);
  EXPECT_EQ(second.area.Top, 2);
  EXPECT_EQ(second.area.Right, 9);
  EXPECT_EQ(second.area.Bottom, 4);
  EXPECT_EQ(shown.cells[2][9].Char.UnicodeChar, L'x');
  EXPECT_EQ(shown.cells[4][1].Attributes, 14);
}

}  // namespace
