// The display memory as console cells, and what of it differs from what the console
// shows: the rectangle that one WriteConsoleOutputW brings up to date.
#pragma once

#include <windows.h>

#include <optional>

#include "display/video.hpp"

struct ConsoleCells {
  CHAR_INFO cells[kDisplayMaxRows][kDisplayMaxColumns];  // [row - 1][column - 1]
};

// The glyph of the code, and the attribute without blink, which a console cannot show
// (its bit 7 is a bright background instead).
CHAR_INFO ConsoleCell(DisplayCell cell);

struct ChangedArea {
  bool any;
  SMALL_RECT area;  // rows and columns counted from 0 within the display
};
// Brings shown up to the display and gives the smallest rectangle around what changed;
// every cell in own_attribute where it is given (NO_COLOR: the console's own).
ChangedArea UpdateConsoleCells(const DisplayMemory& display, ConsoleCells& shown,
                               std::optional<WORD> own_attribute);
