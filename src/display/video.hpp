// The display memory of the text screen (cells of code and attribute, the hardware
// cursor): what the console writes and every system's screen shows (platform/screen.hpp).
// With no terminal the display memory still exists and is not shown.
#pragma once

#include <cstdint>

#include "platform/terminal.hpp"

enum class CursorShape { Normal, Insert };

struct DisplayCell {
  std::uint8_t code;
  std::uint8_t attribute;  // 128 blink, 16 times the background, the foreground
};

inline constexpr int kDisplayMaxRows = 50;
inline constexpr int kDisplayMaxColumns = 80;

struct DisplayMemory {
  int columns;
  int rows;
  DisplayCell cells[kDisplayMaxRows][kDisplayMaxColumns];  // [row - 1][column - 1]
  // The video system's record of the cursor; the column is columns + 1 while a wrap
  // is pending, and the hardware cursor then stands in the last column.
  int cursor_row;
  int cursor_column;
  bool cursor_shown;
  CursorShape cursor_shape;
  // Counted from the start of the run, for each screen to compare with what it has
  // shown: scrolls of the whole text area by one row, and bells rung.
  std::uint32_t text_area_scrolls;
  std::uint32_t bells;
};

struct DisplayMode {
  int columns;
  int rows;
};

const DisplayMemory& Display();
// The text mode the screen offers: 80 columns, or 40 on a terminal narrower than 80;
// 25 rows, or 43 or 50 on a terminal of exactly that height. 80 by 25 without one.
DisplayMode FoundDisplayMode();
DisplayMode DisplayModeFor(TerminalSize size);
// Sets the text mode: every cell blank in attribute 7, the cursor hidden at 1,1.
// The terminal is cleared and drawn again at the next flush.
void SetDisplayMode(DisplayMode mode);
// Whether a mode has been set: before that there is nothing to show.
bool DisplayModeSet();
// True once after each SetDisplayMode: the screen must forget what it showed.
bool TakeDisplayModeChange();

void PutCell(int row, int column, std::uint8_t code, std::uint8_t attribute);
void BlankRows(int first, int last, std::uint8_t attribute);
// Rows first to last move up by one; row first is lost, row last becomes blank.
void ScrollRowsUp(int first, int last, std::uint8_t fill);
void SetDisplayCursor(int row, int column);
void ShowDisplayCursor(CursorShape shape);
void HideDisplayCursor();

// Text written through the system's console output (the reports): teletype rules at
// the hardware cursor, into the display memory.
void TeletypeOutput(std::uint8_t code);

// The console bell: one more to ring when the screen next shows the display memory.
void SoundBell();
