// Whether an emulated terminal shows what the display memory holds: glyphs, colours
// (of the cells where colour shows), blanks outside the model, and the cursor.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "display/glyphs.hpp"
#include "display/video.hpp"
#include "tests/support/terminal_emulator.hpp"

// PC colour to SGR foreground, as the terminal facts give it.
constexpr int kSgrForeground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
constexpr int kSgrBackground[8] = {40, 44, 42, 46, 41, 45, 43, 47};

inline char32_t DecodeGlyph(std::string_view bytes) {
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (bytes.size() == 1) return first;
  char32_t point = bytes.size() == 2 ? (first & 0x1F) : (first & 0x0F);
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    point = (point << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
  }
  return point;
}

// colours: the terminal has them; without, every cell is in the terminal's own.
inline std::string CellDisagreement(const EmulatedCell& shown, const DisplayCell& cell, bool utf8,
                                    bool colours) {
  const bool blank = GlyphIsBlank(cell.code);
  const char32_t glyph = blank ? U' ' : DecodeGlyph(GlyphBytes(cell.code, utf8));
  const int background = colours ? kSgrBackground[(cell.attribute >> 4) & 7] : 49;
  if (shown.glyph != glyph) return "glyph of code " + std::to_string(cell.code);
  if (shown.background != background) return "background";
  if (blank) return {};
  const int foreground = colours ? kSgrForeground[cell.attribute & 15] : 39;
  if (shown.foreground != foreground) return "foreground";
  if (shown.blink != (colours && (cell.attribute & 128) != 0)) return "blink";
  return {};
}

// Where the terminal shows the display memory, given the model row on its first row.
// drawn_cursor: the terminal's own cursor stays hidden, and the cursor is the one cell
// underlined (the normal shape) or reversed (the insert shape).
inline std::string DisplayDisagreement(const Emulator& terminal, const DisplayMemory& display,
                                       bool utf8, int top, bool colours = true,
                                       bool drawn_cursor = false) {
  const int rows = std::min(display.rows, terminal.rows);
  const int columns = std::min(display.columns, terminal.columns);
  for (int row = 1; row <= terminal.rows; ++row) {
    for (int column = 1; column <= terminal.columns; ++column) {
      const EmulatedCell& shown = terminal.cells[row - 1][column - 1];
      std::string problem;
      const bool cursor_cell =
          drawn_cursor && display.cursor_shown && row == display.cursor_row - top + 1 &&
          column == std::min({display.cursor_column, display.columns, columns});
      const bool insert = display.cursor_shape == CursorShape::Insert;
      if (shown.underline != (cursor_cell && !insert) || shown.reverse != (cursor_cell && insert)) {
        problem = "drawn cursor";
      } else if (row <= rows && column <= columns) {
        problem = CellDisagreement(shown, display.cells[top + row - 2][column - 1], utf8, colours);
      } else if (shown.glyph != U' ' || shown.background != 49) {
        problem = "outside the model";
      }
      if (!problem.empty()) {
        return problem + " at terminal " + std::to_string(row) + "," + std::to_string(column) +
               ": row shows [" + EmulatedRowText(terminal, row) + "]";
      }
    }
  }
  if (terminal.cursor_visible != (display.cursor_shown && !drawn_cursor)) {
    return "cursor visibility";
  }
  if (display.cursor_shown) {
    const int row = display.cursor_row - top + 1;
    const int column = std::min({display.cursor_column, display.columns, columns});
    if (terminal.row != row || terminal.column != column) {
      return "cursor at " + std::to_string(terminal.row) + "," + std::to_string(terminal.column) +
             " instead of " + std::to_string(row) + "," + std::to_string(column);
    }
  }
  return {};
}
