// The Windows console is itself a screen of cells: the display memory is drawn into
// its window with one WriteConsoleOutputW of what changed, the cursor placed and shaped
// through the console, the bell rung as a control character. A window lower than the
// display shows its bottom rows, the key labels on its last row, and higher ones only
// while the cursor stands above them.
#include "platform/screen.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "display/own_colours.hpp"
#include "display/video.hpp"
#include "platform/windows/console.hpp"
#include "platform/windows/console_cells.hpp"
#include "platform/windows/console_screen.hpp"

namespace {

// The cursor's height in per cent of the cell: one scan line of eight at the bottom,
// or the lower half.
constexpr DWORD kNormalCursorSize = 13;
constexpr DWORD kInsertCursorSize = 50;

struct ScreenState {
  ConsoleCells shown = {};
  bool drawn = false;  // the console shows the display as shown holds it
  COORD origin = {0, 0};
  int top = 1;  // the display row on the window's first row
  int visible_rows = 0;
  int visible_columns = 0;
  COORD cursor = {-1, -1};
  CONSOLE_CURSOR_INFO cursor_info = {0, FALSE};
  bool cursor_info_set = false;
  std::uint32_t bells_rung = 0;  // the display memory's count at the last flush
};
ScreenState screen;

// NO_COLOR: every cell in the attribute the console had before the run.
std::optional<WORD> OwnAttribute() {
  static const bool refused = ColoursRefused();
  if (!refused) return std::nullopt;
  return ConsoleStartAttribute();
}

// The display row that the window's first row shows, for the cursor's row.
int TopFor(const DisplayMemory& display, int visible_rows) {
  const int last_top = display.rows - visible_rows + 1;
  return std::clamp(display.cursor_row, 1, last_top < 1 ? 1 : last_top);
}

// The whole window at once: the display's rows from top at its top left, blanks in the
// console's own colours beside and below it, in one write.
void DrawAfresh(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info = {};
  if (!GetConsoleScreenBufferInfo(output, &info)) return;
  const SMALL_RECT window = info.srWindow;
  screen.origin = {window.Left, window.Top};
  const int width = window.Right - window.Left + 1;
  const int height = window.Bottom - window.Top + 1;
  const DisplayMemory& display = Display();
  screen.visible_rows = std::min(display.rows, height);
  screen.visible_columns = std::min(display.columns, width);
  screen.top = TopFor(display, screen.visible_rows);
  CHAR_INFO blank = {};
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = ConsoleStartAttribute();
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(width * height), blank);
  UpdateConsoleCells(display, screen.shown, OwnAttribute());
  for (int row = 0; row < screen.visible_rows; ++row) {
    for (int column = 0; column < screen.visible_columns; ++column) {
      cells[static_cast<std::size_t>(row * width + column)] =
          screen.shown.cells[screen.top - 1 + row][column];
    }
  }
  SMALL_RECT region = window;
  WriteConsoleOutputW(output, cells.data(), {static_cast<SHORT>(width), static_cast<SHORT>(height)},
                      {0, 0}, &region);
  screen.drawn = true;
  NoteDisplayArea({screen.origin, screen.top, screen.visible_rows, screen.visible_columns});
  screen.cursor = {-1, -1};
  screen.cursor_info_set = false;
}

// What changed within the rows and columns that the window shows.
void DrawChanges(HANDLE output) {
  const ChangedArea changed = UpdateConsoleCells(Display(), screen.shown, OwnAttribute());
  if (!changed.any) return;
  const SHORT first_row = static_cast<SHORT>(screen.top - 1);
  const SMALL_RECT area = {
      changed.area.Left, std::max(changed.area.Top, first_row),
      std::min(changed.area.Right, static_cast<SHORT>(screen.visible_columns - 1)),
      std::min(changed.area.Bottom, static_cast<SHORT>(first_row + screen.visible_rows - 1))};
  if (area.Top > area.Bottom || area.Left > area.Right) return;
  SMALL_RECT region = {static_cast<SHORT>(screen.origin.X + area.Left),
                       static_cast<SHORT>(screen.origin.Y + area.Top - first_row),
                       static_cast<SHORT>(screen.origin.X + area.Right),
                       static_cast<SHORT>(screen.origin.Y + area.Bottom - first_row)};
  WriteConsoleOutputW(output, &screen.shown.cells[0][0], {kDisplayMaxColumns, kDisplayMaxRows},
                      {area.Left, area.Top}, &region);
}

// In pending wrap the cursor stands in the last column.
void PlaceCursor(HANDLE output) {
  const DisplayMemory& display = Display();
  const int column =
      display.cursor_column > display.columns ? display.columns : display.cursor_column;
  const COORD cursor = {static_cast<SHORT>(screen.origin.X + column - 1),
                        static_cast<SHORT>(screen.origin.Y + display.cursor_row - screen.top)};
  if (cursor.X != screen.cursor.X || cursor.Y != screen.cursor.Y) {
    if (SetConsoleCursorPosition(output, cursor)) screen.cursor = cursor;
  }
  const CONSOLE_CURSOR_INFO info = {
      display.cursor_shape == CursorShape::Insert ? kInsertCursorSize : kNormalCursorSize,
      display.cursor_shown ? TRUE : FALSE};
  if (!screen.cursor_info_set || info.dwSize != screen.cursor_info.dwSize ||
      info.bVisible != screen.cursor_info.bVisible) {
    SetConsoleCursorInfo(output, &info);
    screen.cursor_info = info;
    screen.cursor_info_set = true;
  }
}

void RingBells(HANDLE output) {
  std::uint32_t bells = Display().bells - screen.bells_rung;
  screen.bells_rung = Display().bells;
  static constexpr wchar_t kBells[] = L"\a\a\a\a\a\a\a\a";
  while (bells > 0) {
    const std::uint32_t count = bells < 8 ? bells : 8;
    DWORD written = 0;
    WriteConsoleW(output, kBells, count, &written, nullptr);
    bells -= count;
  }
}

}  // namespace

void FlushDisplay() {
  if (!DisplayModeSet()) return;
  const HANDLE output = ConsoleOutput();
  if (output == INVALID_HANDLE_VALUE) return;
  if (TakeDisplayModeChange() || !screen.drawn ||
      TopFor(Display(), screen.visible_rows) != screen.top) {
    screen.shown = {};
    DrawAfresh(output);
  } else {
    DrawChanges(output);
  }
  PlaceCursor(output);
  // The rows that moved in a scroll are rewritten with the rest of the changes, in the
  // same one write.
  RingBells(output);
}

void RedrawDisplay() {
  screen.drawn = false;
  NoteDisplayArea({});
  FlushDisplay();
}