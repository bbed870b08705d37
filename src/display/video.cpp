/*
 * Holds a text screen in memory as a grid of code and attribute cells plus a cursor, and never
 * draws it. Writers place cells directly or send characters through teletype output, which moves
 * the cursor and scrolls; the screen reads the result through a const reference. Scrolls and bells
 * are left as running counts, and a mode set as a flag, for the screen to pick up later. Rows and
 * columns count from 1 and are not checked, so callers keep them within the grid.
 */
#include "display/video.hpp"

#include "platform/terminal.hpp"

namespace {

constexpr std::uint8_t kBlank = 32;
constexpr std::uint8_t kStartAttribute = 7;

struct VideoState {
  DisplayMemory display = {80, 25, {}, 1, 1, false, CursorShape::Normal, 0, 0};
  bool mode_set = false;
  bool mode_changed = false;  // the screen has yet to learn of the mode set
};
VideoState video;

DisplayCell& CellAt(int row, int column) {
  return video.display.cells[row - 1][column - 1];
}

// Covers only the columns of the current mode: at 40 columns, cells 41 to 80 of a row keep what
// they held.
void BlankCells(int first_row, int last_row, std::uint8_t attribute) {
  for (int row = first_row; row <= last_row; ++row) {
    for (int column = 1; column <= video.display.columns; ++column) {
      CellAt(row, column) = {kBlank, attribute};
    }
  }
}

// Teletype line feed. On the text area's bottom row it scrolls the text area, as a line
// break does.
void TeletypeLineFeed() {
  DisplayMemory& display = video.display;
  // The display's last row lies outside the text area. With 25 rows, a feed on row 23 moves to row
  // 24, while one on row 24 or 25 scrolls rows 1 to 24 and leaves the cursor on 24.
  if (display.cursor_row < display.rows - 1) {
    ++display.cursor_row;
    return;
  }
  // While a wrap is pending the cursor column is one past the row, so it is brought back before a
  // cell's attribute is read there.
  const int column =
      display.cursor_column > display.columns ? display.columns : display.cursor_column;
  ScrollRowsUp(1, display.rows - 1, CellAt(display.rows - 1, column).attribute);
  display.cursor_row = display.rows - 1;
}

}  // namespace

const DisplayMemory& Display() {
  return video.display;
}

DisplayMode FoundDisplayMode() {
  return DisplayModeFor(GetTerminalSize());
}

DisplayMode DisplayModeFor(TerminalSize size) {
  if (size.rows <= 0 || size.columns <= 0) return {80, 25};
  const int columns = size.columns < 80 ? 40 : 80;
  // Other heights fall back to 25 rows: 100 columns by 60 rows gives 80 by 25, and 79 by 43 gives
  // 40 by 43.
  const int rows = size.rows == 43 || size.rows == 50 ? size.rows : 25;
  return {columns, rows};
}

void SetDisplayMode(DisplayMode mode) {
  // The size is stored first because the blanking below reads the column count. The scroll and
  // bell counts are not reset, since screens compare them with what they have already shown.
  video.display.columns = mode.columns;
  video.display.rows = mode.rows;
  BlankCells(1, mode.rows, kStartAttribute);
  video.display.cursor_row = 1;
  video.display.cursor_column = 1;
  video.display.cursor_shown = false;
  video.display.cursor_shape = CursorShape::Normal;
  video.mode_set = true;
  video.mode_changed = true;
}

bool DisplayModeSet() {
  return video.mode_set;
}

bool TakeDisplayModeChange() {
  const bool changed = video.mode_changed;
  // Reading the flag clears it, so a second caller would miss the change.
  video.mode_changed = false;
  return changed;
}

void PutCell(int row, int column, std::uint8_t code, std::uint8_t attribute) {
  CellAt(row, column) = {code, attribute};
}

void BlankRows(int first, int last, std::uint8_t attribute) {
  BlankCells(first, last, attribute);
}

void ScrollRowsUp(int first, int last, std::uint8_t fill) {
  // Copying from the top down reads each row before it is overwritten.
  for (int row = first; row < last; ++row) {
    for (int column = 1; column <= video.display.columns; ++column) {
      CellAt(row, column) = CellAt(row + 1, column);
    }
  }
  BlankCells(last, last, fill);
  // Only a scroll of the whole text area is counted; a scroll of part of it shows up in the cells
  // alone.
  if (first == 1 && last == video.display.rows - 1) ++video.display.text_area_scrolls;
}

void SetDisplayCursor(int row, int column) {
  video.display.cursor_row = row;
  video.display.cursor_column = column;
}

void ShowDisplayCursor(CursorShape shape) {
  video.display.cursor_shown = true;
  video.display.cursor_shape = shape;
}

void HideDisplayCursor() {
  video.display.cursor_shown = false;
}

void TeletypeOutput(std::uint8_t code) {
  // Text can arrive before the dialogue has set a mode, as the NO87 text does.
  if (!video.mode_set) SetDisplayMode(FoundDisplayMode());
  DisplayMemory& display = video.display;
  switch (code) {
    case 7:
      SoundBell();
      return;
    case 8:
      // With a wrap pending at column 81 of 80, the backspace counts from column 80 and ends on
      // 79.
      if (display.cursor_column > display.columns) display.cursor_column = display.columns;
      if (display.cursor_column > 1) --display.cursor_column;
      return;
    case 10:
      TeletypeLineFeed();
      return;
    case 13:
      display.cursor_column = 1;
      return;
    default:
      break;
  }
  // The wrap waits for the next character, so a full row followed by a carriage return and line
  // feed leaves no empty row behind it.
  if (display.cursor_column > display.columns) {
    display.cursor_column = 1;
    TeletypeLineFeed();
  }
  // The cell keeps its attribute: teletype output writes the character only.
  CellAt(display.cursor_row, display.cursor_column).code = code;
  ++display.cursor_column;
}

void SoundBell() {
  ++video.display.bells;
}
