/*
 * Turns display cells into console cells and compares them with the caller's record of those
 * shown, overwriting each that differs and widening one rectangle around it.
 */
#include "platform/windows/console_cells.hpp"

#include <algorithm>

#include "display/glyphs.hpp"

namespace {

constexpr WORD kAttributeWithoutBlink = 0x7F;

bool Same(const CHAR_INFO& a, const CHAR_INFO& b) {
  return a.Char.UnicodeChar == b.Char.UnicodeChar && a.Attributes == b.Attributes;
}

}  // namespace

CHAR_INFO ConsoleCell(DisplayCell cell) {
  CHAR_INFO shown = {};
  shown.Char.UnicodeChar = static_cast<WCHAR>(GlyphPoint(cell.code));
  shown.Attributes = cell.attribute & kAttributeWithoutBlink;
  return shown;
}

ChangedArea UpdateConsoleCells(const DisplayMemory& display, ConsoleCells& shown,
                               std::optional<WORD> own_attribute) {
  // The inverted start lets the first changed cell set all four sides: changes at row 2, column 5
  // and row 4, column 3 give Left 3, Top 2, Right 5, Bottom 4. Without a change it stays inverted,
  // so any must be tested first.
  ChangedArea changed = {false, {SHRT_MAX, SHRT_MAX, -1, -1}};
  for (int row = 0; row < display.rows; ++row) {
    for (int column = 0; column < display.columns; ++column) {
      CHAR_INFO wanted = ConsoleCell(display.cells[row][column]);
      // Replaced before the comparison, so a cell whose colour alone changed does not count as
      // changed.
      if (own_attribute) wanted.Attributes = *own_attribute;
      CHAR_INFO& cell = shown.cells[row][column];
      if (Same(cell, wanted)) continue;
      cell = wanted;
      changed.any = true;
      SMALL_RECT& area = changed.area;
      area.Left = std::min<SHORT>(area.Left, static_cast<SHORT>(column));
      area.Top = std::min<SHORT>(area.Top, static_cast<SHORT>(row));
      area.Right = std::max<SHORT>(area.Right, static_cast<SHORT>(column));
      area.Bottom = std::max<SHORT>(area.Bottom, static_cast<SHORT>(row));
    }
  }
  return changed;
}
