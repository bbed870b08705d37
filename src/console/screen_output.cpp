/*
 * Places text items and single characters on the text screen, or sends them to standard output
 * when that is redirected. PrintText picks the line an item starts on, then feeds WriteCharacter,
 * which asks CurrentDestination where each code goes. The functions share one screen record,
 * filled in two steps: noted on first use without touching the display, then set up before
 * anything is drawn. Standard output keeps a column of its own, apart from the cursor record.
 */
#include "console/screen_output.hpp"

#include <string>

#include "console/number_format.hpp"
#include "console/run_endings.hpp"
#include "console/screen_texts.hpp"
#include "platform/error_numbers.hpp"
#include "platform/streams.hpp"

namespace {

constexpr std::size_t kLongestFittingItem = 255;

enum class Destination { Screen, StandardOutput, Nowhere };

struct ScreenState {
  bool noted = false;
  ScreenSize size = {80, 25};
  ConsoleStatus console = {true, true};
  bool set_up = false;
  CursorRecord cursor = {1, 1};
  std::uint8_t attribute = 7;  // also the fill attribute
  int output_column = 1;
  bool entry_echo = false;
  bool key_labels_shown = false;
};
ScreenState screen;

void EnsureNoted() {
  if (!screen.noted) TakeNoteOfScreen();
}

// Done once, at the first operation that touches the screen. The cursor position
// found on a terminal is not known, and the terminal is cleared, so the record starts
// at the top left and no scroll waits; a terminal has no border or colour registers.
void EnsureSetUp() {
  EnsureNoted();
  if (screen.set_up) return;
  SetDisplayMode({screen.size.width, screen.size.rows});
  screen.set_up = true;
}

// With output redirected, ordinary text goes to standard output, while echoed entry goes to the
// screen if input comes from a console and is dropped otherwise.
Destination CurrentDestination() {
  if (screen.console.output_is_console) return Destination::Screen;
  if (!screen.entry_echo) return Destination::StandardOutput;
  return screen.console.input_is_console ? Destination::Screen : Destination::Nowhere;
}

// The video system's record follows the cursor record after every write.
void FollowCursor() {
  SetDisplayCursor(screen.cursor.row, screen.cursor.column);
}

// With 25 rows the text area ends at row 24: a break there scrolls rows 1 to 24 and stays on 24,
// so the label row below is left alone.
void ScreenLineBreak() {
  const int text_rows = screen.size.rows - 1;
  if (screen.cursor.row >= text_rows) {
    ScrollRowsUp(1, text_rows, screen.attribute);
    screen.cursor.row = text_rows;
  } else {
    ++screen.cursor.row;
  }
  screen.cursor.column = 1;
}

// Wraps before writing, not after: on 80 columns the 80th character leaves the column at 81, and
// only a further character breaks the line, so filling the last row does not scroll it yet.
void ScreenCell(std::uint8_t code) {
  if (screen.cursor.column > screen.size.width) ScreenLineBreak();
  PutCell(screen.cursor.row, screen.cursor.column, code, screen.attribute);
  ++screen.cursor.column;
}

// Writing hides the hardware cursor wherever the text goes; before the set-up the
// screen is not touched at all.
void HideCursorAfterOutput() {
  if (screen.set_up) HideDisplayCursor();
}

void DrawKeyLabelRow() {
  const int row = screen.size.rows;
  BlankRows(row, row, screen.attribute);
  if (!screen.key_labels_shown) return;
  for (int column = 1; column <= screen.size.width; ++column) {
    const char label = KeyLabelAt(column, screen.size.width);
    if (label != ' ') PutCell(row, column, static_cast<std::uint8_t>(label), screen.attribute);
  }
}

}  // namespace

void TakeNoteOfScreen() {
  const DisplayMode found = FoundDisplayMode();
  TakeNoteOfScreen({found.columns, found.rows},
                   {StandardOutputIsConsole(), StandardInputIsConsole()});
}

void TakeNoteOfScreen(ScreenSize found, ConsoleStatus status) {
  // This clears set_up too, so the next drawing operation sets the display mode again for the new
  // size.
  screen = ScreenState{};
  screen.noted = true;
  screen.size = found;
  screen.console = status;
}

ConsoleStatus GetConsoleStatus() {
  EnsureNoted();
  return screen.console;
}

void ClearScreen() {
  EnsureSetUp();
  BlankRows(1, screen.size.rows - 1, screen.attribute);
  DrawKeyLabelRow();
  screen.cursor = {1, 1};
  FollowCursor();
  HideDisplayCursor();
}

void SetForeground(int colour) {
  if (colour < 0 || colour > 31) RaiseRunTimeError(kIllegalFunctionCall);
  // Colours 16 to 31 keep their low four bits and gain bit 7: 20 gives 128 + 4 = 132.
  screen.attribute = static_cast<std::uint8_t>((colour >= 16 ? 128 : 0) + colour % 16);
}

void PrintText(CountedText text, ItemEnd end) {
  EnsureNoted();
  const bool to_screen = CurrentDestination() == Destination::Screen;
  const std::size_t length = text.size();
  const int column = to_screen ? screen.cursor.column : screen.output_column;
  // At column 75 of 80, room is 6. On standard output nothing wraps, so the column can run past
  // the width and room go negative; it is tested before the cast, which would turn it into a huge
  // count.
  const int room = screen.size.width - (column - 1);
  const bool fits = length == 0 || (length <= kLongestFittingItem && room >= 0 &&
                                    static_cast<std::size_t>(room) >= length);
  // At column 1 a break would only leave an empty line, so an item too long for any line starts
  // there.
  if (!fits && column > 1) LineBreak();
  for (const char character : text) WriteCharacter(static_cast<std::uint8_t>(character));
  if (end == ItemEnd::EndOfLine) LineBreak();
}

// A number item is its display text and one blank, placed as a text item is.
void PrintNumber(float value, ItemEnd end) {
  const std::string item = FormatNumber(value) + ' ';
  PrintText(item, end);
}

void WriteCharacter(std::uint8_t code) {
  EnsureNoted();
  switch (CurrentDestination()) {
    case Destination::Nowhere:
      return;
    case Destination::StandardOutput:
      // Either code alone becomes a full line end, so a 13, 10 pair in the text gives two.
      if (code == 10 || code == 13) {
        LineBreak();
        return;
      }
      WriteStandardOutput(&code, 1);
      ++screen.output_column;
      HideCursorAfterOutput();
      return;
    case Destination::Screen:
      break;
  }
  EnsureSetUp();
  // During entry echo, codes 10 and 13 are drawn as cells instead of breaking the line.
  if (!screen.entry_echo && (code == 10 || code == 13)) {
    LineBreak();
    return;
  }
  ScreenCell(code);
  FollowCursor();
  HideDisplayCursor();
}

void LineBreak() {
  EnsureNoted();
  switch (CurrentDestination()) {
    case Destination::Nowhere:
      return;
    case Destination::StandardOutput: {
      constexpr std::uint8_t kLineEnd[] = {13, 10};
      WriteStandardOutput(kLineEnd, sizeof kLineEnd);
      screen.output_column = 1;
      HideCursorAfterOutput();
      return;
    }
    case Destination::Screen:
      break;
  }
  EnsureSetUp();
  ScreenLineBreak();
  FollowCursor();
  HideDisplayCursor();
}

// Moves the record and the display's cursor without scrolling or writing to any destination: on
// the last text row, only the column changes.
void NoteLineBreak() {
  EnsureNoted();
  const int text_rows = screen.size.rows - 1;
  screen.cursor.row = screen.cursor.row >= text_rows ? text_rows : screen.cursor.row + 1;
  screen.cursor.column = 1;
  FollowCursor();
}

CursorRecord CursorPosition() {
  EnsureNoted();
  return screen.cursor;
}

void SetCursorPosition(int row, int column) {
  EnsureSetUp();
  screen.cursor = {row, column};
  FollowCursor();
  HideDisplayCursor();
}

void ShowCursor(CursorShape shape) {
  EnsureSetUp();
  FollowCursor();
  ShowDisplayCursor(shape);
}

void HideCursor() {
  EnsureSetUp();
  HideDisplayCursor();
}

void SetEntryEcho(bool on) {
  EnsureNoted();
  screen.entry_echo = on;
}

ScreenSize ScreenLayout() {
  EnsureNoted();
  return screen.size;
}

void ShowKeyLabels(bool shown) {
  EnsureSetUp();
  screen.key_labels_shown = shown;
  DrawKeyLabelRow();
}

bool KeyLabelsShown() {
  EnsureNoted();
  return screen.key_labels_shown;
}
