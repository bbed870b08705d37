// The text screen as the dialogue sees it: the screen model (size, text area,
// cursor record, colours), the print items with their placement, and the character
// layer that line entry and the reports use. Output goes to the display memory, or
// to standard output when that is not the console.
#pragma once

#include <cstdint>

#include "console/counted_text.hpp"
#include "display/video.hpp"

enum class ItemEnd { Semicolon, EndOfLine };

struct CursorRecord {
  int row;
  int column;  // 1 to width + 1; width + 1 is the pending wrap
};

struct ScreenSize {
  int width;
  int rows;  // the text area is rows 1 to rows - 1
};

struct ConsoleStatus {
  bool output_is_console;
  bool input_is_console;
};

// Start-up: takes note of the screen found and of the console status, touching nothing.
void TakeNoteOfScreen();
// The same with the screen and the console status given, as the tests set them; the
// whole record starts afresh.
void TakeNoteOfScreen(ScreenSize found, ConsoleStatus status);
ConsoleStatus GetConsoleStatus();

void ClearScreen();
void SetForeground(int colour);  // above 31: error 5
void PrintText(CountedText text, ItemEnd end);
void PrintNumber(float value, ItemEnd end);

void WriteCharacter(std::uint8_t code);
void LineBreak();
void NoteLineBreak();
CursorRecord CursorPosition();
void SetCursorPosition(int row, int column);
void ShowCursor(CursorShape shape);
void HideCursor();
void SetEntryEcho(bool on);
ScreenSize ScreenLayout();

// The function-key label row on the bottom row; ClearScreen draws it again while shown.
void ShowKeyLabels(bool shown);
bool KeyLabelsShown();
