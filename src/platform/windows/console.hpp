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
// At the end: the display's text left in the console's own colours, nothing below the
// cursor's row.
void ShowRecordInConsoleColours();
