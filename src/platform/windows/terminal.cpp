// The console of the run: found from the standard streams, its input made raw for the
// run, and its modes, cursor and title handed back at every ending. The code pages and the
// window are never changed: every cell is written through the wide-character API.
#include "platform/terminal.hpp"

#include <iterator>

#include "display/video.hpp"
#include "platform/windows/console.hpp"
#include "platform/windows/console_title.hpp"

namespace {

struct ConsoleState {
  bool found = false;
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  WORD start_attribute = 7;
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  CONSOLE_CURSOR_INFO cursor = {25, TRUE};
  wchar_t title[1024] = {};  // empty when the console had none
  bool taken = false;
  volatile LONG given_back = 0;
  DisplayArea shown = {};  // where the screen last drew the display
};
ConsoleState console;

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// A redirected standard output leaves the console that standard input is, drawn through
// the console's own screen buffer.
void EnsureFound() {
  if (console.found) return;
  console.found = true;
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (IsConsole(input)) console.input = input;
  if (IsConsole(output)) {
    console.output = output;
  } else if (console.input != INVALID_HANDLE_VALUE) {
    const HANDLE own =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (IsConsole(own)) console.output = own;
  }
  CONSOLE_SCREEN_BUFFER_INFO info = {};
  if (console.output != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(console.output, &info)) {
    console.start_attribute = info.wAttributes;
  }
}

// What the run gives back is taken once, before the run changes anything.
void Take() {
  EnsureFound();
  if (console.taken) return;
  console.taken = true;
  if (console.input != INVALID_HANDLE_VALUE) GetConsoleMode(console.input, &console.input_mode);
  if (console.output != INVALID_HANDLE_VALUE) {
    GetConsoleMode(console.output, &console.output_mode);
    GetConsoleCursorInfo(console.output, &console.cursor);
    // The bell is a control character, which only processed output rings.
    SetConsoleMode(console.output, console.output_mode | ENABLE_PROCESSED_OUTPUT);
    GetConsoleTitleW(console.title, std::size(console.title));
    SetConsoleTitleW(kConsoleTitle);
  }
}

// Keys as key events: no line editing, no echo, Ctrl+C a key rather than an ending,
// no escape sequences for keys, and resizes reported.
void ApplyRawMode() {
  if (console.input == INVALID_HANDLE_VALUE) return;
  const DWORD cooked = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                       ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT;
  SetConsoleMode(console.input, (console.input_mode & ~cooked) | ENABLE_WINDOW_INPUT);
}

// The rows down to the cursor's in the console's own colours, their text kept as the
// record of the run; the rows below it blank, where the shell goes on.
void ShowRecordInConsoleColours() {
  const DisplayArea& shown = console.shown;
  if (console.output == INVALID_HANDLE_VALUE) return;
  const int cursor_row = Display().cursor_row - shown.top;
  for (int row = 0; row < shown.rows; ++row) {
    const COORD start = {shown.origin.X, static_cast<SHORT>(shown.origin.Y + row)};
    const DWORD length = static_cast<DWORD>(shown.columns);
    DWORD done = 0;
    FillConsoleOutputAttribute(console.output, console.start_attribute, length, start, &done);
    if (row > cursor_row) FillConsoleOutputCharacterW(console.output, L' ', length, start, &done);
  }
}

bool TerminalPresent() {
  EnsureFound();
  return console.output != INVALID_HANDLE_VALUE;
}

}  // namespace

HANDLE ConsoleInput() {
  EnsureFound();
  return console.input;
}

HANDLE ConsoleOutput() {
  Take();
  return console.output;
}

void NoteDisplayArea(const DisplayArea& area) {
  console.shown = area;
}

WORD ConsoleStartAttribute() {
  EnsureFound();
  return console.start_attribute;
}

TerminalSize GetTerminalSize() {
  CONSOLE_SCREEN_BUFFER_INFO info = {};
  if (!TerminalPresent() || !GetConsoleScreenBufferInfo(console.output, &info)) return {0, 0};
  return {info.srWindow.Bottom - info.srWindow.Top + 1,
          info.srWindow.Right - info.srWindow.Left + 1};
}

void EnterRawMode() {
  Take();
  if (console.given_back == 0) ApplyRawMode();
}

// Called by the control handler's thread as well: only the first call gives back.
void RestoreTerminal() {
  if (!console.taken || InterlockedExchange(&console.given_back, 1) != 0) return;
  ShowRecordInConsoleColours();
  if (console.input != INVALID_HANDLE_VALUE) SetConsoleMode(console.input, console.input_mode);
  if (console.output != INVALID_HANDLE_VALUE) {
    SetConsoleCursorInfo(console.output, &console.cursor);
    SetConsoleMode(console.output, console.output_mode);
    SetConsoleTitleW(console.title);
  }
}
