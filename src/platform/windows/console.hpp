// What the Windows keyboard, screen and control handler share with the console of the
// run: its input and its screen buffer, each only where a standard stream is the
// console, taken for the run at the first use and handed back by RestoreTerminal.
#pragma once

#include <windows.h>

// The console's input where standard input is the console; INVALID_HANDLE_VALUE else.
HANDLE ConsoleInput();
// The screen buffer to draw on: standard output's, or the console's own when only
// standard input is the console; INVALID_HANDLE_VALUE without a console to draw on.
HANDLE ConsoleOutput();
// The attribute the console wrote with before the run: what lies beside the display.
WORD ConsoleStartAttribute();
// Where the screen shows the display, noted at every draw afresh, so that the end can
// leave the display's text in the console's own colours: the console's cell of the
// first cell shown, the display row shown on the window's first row, and how many rows
// and columns are shown (none before a draw).
struct DisplayArea {
  COORD origin;
  int top;
  int rows;
  int columns;
};
void NoteDisplayArea(const DisplayArea& area);
