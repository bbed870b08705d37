// Random key streams through the line editor, on the display memory with no terminal,
// beside a model of its edits. At every wait for a key: the cursor shown inside
// the text area, at most 255 places from where the entry started, at the model's
// index and in its insert shape; the model's text on the screen with blanks where a
// longer text stood; the bells the model rang; the text before the entry untouched;
// the bottom row untouched unless Ctrl+T changed it. At every Enter: at most 255
// characters, only typed ones, the model's text, the cursor after it.
//
// Its divisions, in order: the input's form and the run's record; the model of each
// edit (which key makes which edit is the editor's own table); decoding the input into
// keys; the checks of the screen, the text and the cursor; the scripted terminal; the
// screen set up and the entries run; two fixed scripts; the fuzzer's entry points.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "console/key_table.hpp"
#include "console/line_input.hpp"
#include "console/screen_output.hpp"
#include "console/screen_texts.hpp"
#include "display/video.hpp"
#include "fuzz_line_editor_input.hpp"
#include "platform/keyboard.hpp"

namespace {

constexpr int kLongestEntry = 255;
constexpr std::size_t kMostKeys = 4096;
constexpr std::uint8_t kEnter = 13;

constexpr ScreenSize kScreenModes[] = {{80, 25}, {40, 25}, {80, 43}, {80, 50}, {40, 43}, {40, 50}};
constexpr ConsoleStatus kConsoleModes[] = {{true, true},   {true, true},  {true, true},
                                           {true, true},   {true, false}, {false, true},
                                           {false, false}, {true, true}};

constexpr std::uint8_t kPaintCode = '.';
constexpr std::uint8_t kPaintAttribute = 0x20;
constexpr std::uint8_t kBottomAttribute = 0x7F;
constexpr std::uint8_t kFirstMarkAttribute = 0x30;  // 64 marks, one per entry in turn

constexpr int kLargestGroup = 16;
constexpr int kTabWidth = 8;

struct ScriptKey {
  Key key;
  bool together;  // already waiting when the key before it was read
};

struct FuzzRun {
  std::vector<ScriptKey> keys;
  std::size_t next = 0;
  ScreenSize size{};
  ConsoleStatus console{};
  bool on_screen = false;  // the entry is shown: either stream is the console
  std::string prompt;
  std::uint8_t attribute = 7;  // of the foreground colour the entry writes in
  int label_switches = 0;
  std::array<DisplayCell, kDisplayMaxColumns> bottom_row{};
  DisplayMemory untouched{};  // the screen as set up, for the entry that shows nothing
  // The entry under way.
  bool entry_starting = true;
  int entries = 0;
  int start = 0;  // the cell of character 0 as the entry began, counted from 0
  int mark = -1;  // the marked cell just before it, or -1
  DisplayCell mark_cell{};
  int scrolled = 0;  // rows the text area scrolled since
  // The entry line as the key table makes it.
  std::string text;
  int cursor = 0;
  bool insert_mode = false;
  std::string group;
  std::size_t longest = 0;  // of the text during the entry
  int bells = 0;            // over the whole run
  int bells_rung = 0;       // by the editor
};
FuzzRun run;

// The line of the failed check goes to standard error, as the fixed script fails
// before the fuzzer's own reports are in place.
void Check(bool condition, int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "fuzz_line_editor.cpp:%d: check failed\n", line);
  std::abort();
}

int CellNumber(int row, int column) {
  return (row - 1) * run.size.width + column - 1;
}
const DisplayCell& CellAt(const DisplayMemory& display, int number) {
  return display.cells[number / run.size.width][number % run.size.width];
}

// Codes a key types as a character into the text, by the editor's key table.
bool IsTypedCode(std::uint8_t code) {
  return EditOf({KeyName::Character, code}) == Edit::Type;
}

// The model of each edit, apart from the table that says which key makes it.
bool SwitchesInsertOff(Edit edit) {
  switch (edit) {
    case Edit::Enter:
    case Edit::Left:
    case Edit::Right:
    case Edit::WordLeft:
    case Edit::WordRight:
    case Edit::Home:
    case Edit::End:
    case Edit::DeleteToEnd:
    case Edit::Clear:
    case Edit::InsertOff:
      return true;
    default:
      return false;
  }
}

bool IsWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

int Length() {
  return static_cast<int>(run.text.size());
}

void ModelPlace(const std::string& characters) {
  const int count = static_cast<int>(characters.size());
  const int new_length =
      run.insert_mode ? Length() + count : std::max(Length(), run.cursor + count);
  if (new_length > kLongestEntry) {
    ++run.bells;
    return;
  }
  const auto at = static_cast<std::size_t>(run.cursor);
  if (run.insert_mode) {
    run.text.insert(at, characters);
  } else {
    run.text.replace(at, std::min(characters.size(), run.text.size() - at), characters);
  }
  run.cursor += count;
  run.longest = std::max(run.longest, run.text.size());
}

void ModelPlaceGroup() {
  if (run.group.empty()) return;
  ModelPlace(run.group);
  run.group.clear();
}

void ModelErase(int index) {
  run.text.erase(static_cast<std::size_t>(index), 1);
}

void ModelKey(Key key) {
  const Edit edit = EditOf(key);
  if (edit == Edit::Type) {
    if (run.group.size() == kLargestGroup) ModelPlaceGroup();
    run.group += static_cast<char>(key.code);
    return;
  }
  ModelPlaceGroup();
  if (SwitchesInsertOff(edit)) run.insert_mode = false;
  const auto word = [](int index) {
    return IsWordCharacter(run.text[static_cast<std::size_t>(index)]);
  };
  switch (edit) {
    case Edit::Backspace:
      if (run.cursor > 0) {
        ModelErase(--run.cursor);
      } else if (Length() > 0) {
        ModelErase(0);
      }
      break;
    case Edit::Delete:
      if (run.cursor < Length()) ModelErase(run.cursor);
      break;
    case Edit::Left:
      if (run.cursor > 0) --run.cursor;
      break;
    case Edit::Right:
      if (run.cursor < Length()) {
        ++run.cursor;
      } else {
        ModelPlace(" ");
      }
      break;
    case Edit::WordLeft:
      while (run.cursor > 0 && !word(run.cursor - 1)) --run.cursor;
      while (run.cursor > 0 && word(run.cursor - 1)) --run.cursor;
      break;
    case Edit::WordRight:
      while (run.cursor < Length() && word(run.cursor)) ++run.cursor;
      while (run.cursor < Length() && !word(run.cursor)) ++run.cursor;
      break;
    case Edit::Home:
      run.cursor = 0;
      break;
    case Edit::End:
      run.cursor = Length();
      break;
    case Edit::DeleteToEnd:
      run.text.resize(static_cast<std::size_t>(run.cursor));
      break;
    case Edit::Clear:
      run.text.clear();
      run.cursor = 0;
      break;
    case Edit::ToggleInsert:
      run.insert_mode = !run.insert_mode;
      break;
    case Edit::Tab:
      ModelPlace(std::string(static_cast<std::size_t>(kTabWidth - run.cursor % kTabWidth), ' '));
      break;
    case Edit::ToggleLabels:
      ++run.label_switches;
      break;
    case Edit::Bell:
      ++run.bells;
      break;
    case Edit::Enter:
      run.entry_starting = true;
      break;
    case Edit::Type:
    case Edit::InsertOff:
    case Edit::Nothing:
      break;
    case Edit::Break:
    case Edit::EndOfInput:
      Check(false);  // never typed: they end the process
      break;
  }
}

void Decode(const std::uint8_t* data, std::size_t size) {
  bool together = false;
  auto add = [&](Key key) {
    // The break and the end of input end the process.
    const Edit edit = EditOf(key);
    if (edit == Edit::Break || edit == Edit::EndOfInput) return;
    if (run.keys.size() < kMostKeys) run.keys.push_back({key, together});
  };
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t byte = data[i];
    const bool has_next = i + 1 < size;
    if (byte == kTogetherByte) {
      together = !together;
    } else if (byte == kLiteralPrefix && has_next) {
      add({KeyName::Character, data[++i]});
    } else if (byte == kNamedPrefix && has_next) {
      const std::uint8_t pick = data[++i];
      const KeyName name = kNamedKeys[pick % std::size(kNamedKeys)].name;
      const auto code = static_cast<std::uint8_t>(
          name == KeyName::Function ? 1 + pick / std::size(kNamedKeys) % 12 : 0);
      add({name, code});
    } else if (byte == kRepeatPrefix && has_next) {
      const int times = 1 + data[++i] % 64;
      if (run.keys.empty()) continue;
      const Key last = run.keys.back().key;
      for (int n = 0; n < times; ++n) add(last);
    } else if (byte < kLiteralPrefix || byte > kRepeatPrefix) {
      add({KeyName::Character, byte});
    }
  }
}

void CheckBottomRow(const DisplayMemory& display) {
  const int row = run.size.rows;
  const DisplayCell* cells = display.cells[row - 1];
  if (run.label_switches == 0) {
    for (int column = 1; column <= run.size.width; ++column) {
      Check(cells[column - 1].code == run.bottom_row[column - 1].code &&
            cells[column - 1].attribute == run.bottom_row[column - 1].attribute);
    }
    return;
  }
  const bool shown = run.label_switches % 2 == 1;
  Check(KeyLabelsShown() == shown);
  // The row's layout is the console's texts' own, tested beside the screen output.
  for (int column = 1; column <= run.size.width; ++column) {
    const char label = shown ? KeyLabelAt(column, run.size.width) : ' ';
    Check(cells[column - 1].code == static_cast<std::uint8_t>(label));
    Check(cells[column - 1].attribute == run.attribute);
  }
}

// The prompt stands in the cells just before the entry's start, in the entry's colour.
void CheckPromptBefore(const DisplayMemory& display, int start) {
  const int length = static_cast<int>(run.prompt.size());
  for (int k = 0; k < length; ++k) {
    const int number = start - length + k;
    if (number < 0) continue;  // scrolled off the top
    const DisplayCell& cell = CellAt(display, number);
    Check(cell.code == static_cast<std::uint8_t>(run.prompt[static_cast<std::size_t>(k)]));
    Check(cell.attribute == run.attribute);
  }
}

void BeginEntry(int start) {
  run.start = start;
  run.scrolled = 0;
  if (run.console.output_is_console) CheckPromptBefore(Display(), start);
  run.mark = start - 1;
  if (run.mark < 0) return;
  // A mark on the cell before the entry shows how far the text area has scrolled.
  const DisplayCell& before = CellAt(Display(), run.mark);
  run.mark_cell = {before.code, static_cast<std::uint8_t>(kFirstMarkAttribute + run.entries % 64)};
  PutCell(run.mark / run.size.width + 1, run.mark % run.size.width + 1, run.mark_cell.code,
          run.mark_cell.attribute);
  ++run.entries;
}

// Finds the mark again: the text area only scrolls up, and the editor never writes
// before the entry's start.
void FollowScroll(const DisplayMemory& display) {
  if (run.mark < 0) return;
  for (;; ++run.scrolled) {
    const int number = run.mark - run.scrolled * run.size.width;
    Check(number >= 0);
    const DisplayCell& cell = CellAt(display, number);
    if (cell.code == run.mark_cell.code && cell.attribute == run.mark_cell.attribute) return;
  }
}

int EntryStart() {
  return run.start - run.scrolled * run.size.width;
}

// What holds at every moment: the cursor record inside the screen and followed by the
// video system's, the bottom row, and a screen left alone when the entry is not shown.
void CheckScreen() {
  const DisplayMemory& display = Display();
  const CursorRecord cursor = CursorPosition();
  Check(display.cursor_row == cursor.row && display.cursor_column == cursor.column);
  Check(cursor.row >= 1 && cursor.row <= run.size.rows);
  Check(cursor.column >= 1 && cursor.column <= run.size.width + 1);
  CheckBottomRow(display);
  if (run.on_screen) return;
  Check(!display.cursor_shown);
  Check(cursor.row == run.untouched.cursor_row && cursor.column == run.untouched.cursor_column);
  Check(std::memcmp(display.cells, run.untouched.cells,
                    sizeof(DisplayCell) * kDisplayMaxColumns *
                        static_cast<std::size_t>(run.size.rows - 1)) == 0);
}

// The model's text from the entry's start, then blanks where a longer text stood.
void CheckShownText(const DisplayMemory& display) {
  const int start = EntryStart();
  for (std::size_t index = 0; index < run.longest; ++index) {
    const DisplayCell& cell = CellAt(display, start + static_cast<int>(index));
    const auto shown = index < run.text.size() ? static_cast<std::uint8_t>(run.text[index]) : ' ';
    Check(cell.code == shown && cell.attribute == run.attribute);
  }
}

void CheckWhileWaiting() {
  CheckScreen();
  Check(run.bells_rung == run.bells);
  if (!run.on_screen) return;
  const DisplayMemory& display = Display();
  const CursorRecord cursor = CursorPosition();
  // Waiting, the cursor stands on a cell of the text area.
  Check(display.cursor_shown);
  Check(cursor.row <= run.size.rows - 1 && cursor.column <= run.size.width);
  Check(display.cursor_shape == (run.insert_mode ? CursorShape::Insert : CursorShape::Normal));
  const int cell = CellNumber(cursor.row, cursor.column);
  if (run.entry_starting) BeginEntry(cell);
  FollowScroll(display);
  const int index = cell - EntryStart();
  Check(index >= 0 && index <= kLongestEntry);
  Check(index == run.cursor);
  CheckShownText(display);
}

bool FuzzKeyWaiting() {
  return run.next < run.keys.size() && run.keys[run.next].together;
}

Key ReadFuzzKey() {
  if (run.entry_starting) {
    run.text.clear();
    run.cursor = 0;
    run.insert_mode = false;
    run.group.clear();
    run.longest = 0;
  }
  // The editor places its group before it waits when no key is waiting.
  if (!run.group.empty() && !FuzzKeyWaiting()) ModelPlaceGroup();
  CheckWhileWaiting();
  run.entry_starting = false;
  const Key key =
      run.next < run.keys.size() ? run.keys[run.next++].key : Key{KeyName::Character, kEnter};
  ModelKey(key);
  return key;
}
void RingBell() {
  ++run.bells_rung;
}
constexpr EntryTerminal kFuzzTerminal = {ReadFuzzKey, FuzzKeyWaiting, RingBell};

// After Enter: the text as the key table allows it, and the screen showing it.
void CheckEnteredText(CountedText text) {
  Check(text.size() <= kLongestEntry);
  for (const char character : text) Check(IsTypedCode(static_cast<std::uint8_t>(character)));
  Check(text == run.text);
  Check(run.bells_rung == run.bells);
  if (!run.on_screen) return;
  const DisplayMemory& display = Display();
  FollowScroll(display);
  CheckShownText(display);
  const int start = EntryStart();
  const int length = static_cast<int>(text.size());
  // The cursor after the last character, or pending at the end of the row before.
  const CursorRecord cursor = CursorPosition();
  const int end = start + length;
  const int row = end / run.size.width + 1;
  const int column = end % run.size.width + 1;
  const bool after = cursor.row == row && cursor.column == column;
  const bool pending =
      length > 0 && column == 1 && cursor.row == row - 1 && cursor.column == run.size.width + 1;
  Check(after || pending);
}

void WritePrompt() {
  for (const char character : run.prompt) WriteCharacter(static_cast<std::uint8_t>(character));
}

// Puts the screen in place: every cell painted, so that whatever the editor writes or
// blanks shows, and the bottom row in a pattern of its own.
void SetUpScreen(const std::uint8_t* config) {
  run.size = kScreenModes[config[0] % std::size(kScreenModes)];
  run.console = kConsoleModes[config[0] / 8 % std::size(kConsoleModes)];
  run.on_screen = run.console.output_is_console || run.console.input_is_console;
  TakeNoteOfScreen(run.size, run.console);
  ClearScreen();
  for (int row = 1; row < run.size.rows; ++row) {
    for (int column = 1; column <= run.size.width; ++column) {
      PutCell(row, column, kPaintCode, kPaintAttribute);
    }
  }
  for (int column = 1; column <= run.size.width; ++column) {
    const auto code = static_cast<std::uint8_t>('a' + column % 26);
    PutCell(run.size.rows, column, code, kBottomAttribute);
    run.bottom_row[static_cast<std::size_t>(column - 1)] = {code, kBottomAttribute};
  }
  const int colour = config[1] % 32;
  SetForeground(colour);
  run.attribute = static_cast<std::uint8_t>((colour >= 16 ? 128 : 0) + colour % 16);
  SetCursorPosition(1 + config[2] % (run.size.rows - 1), 1 + config[3] % run.size.width);
  const int prompt_length = 1 + config[4] % (2 * run.size.width);
  for (int k = 0; k < prompt_length; ++k) run.prompt += static_cast<char>('A' + k % 26);
  run.untouched = Display();
}

void RunEntries(bool through_input_numbers) {
  if (through_input_numbers) {
    float target = 0;
    const std::array<float*, 1> targets = {&target};
    do {
      run.entry_starting = true;
      InputNumbers(run.prompt, targets);
    } while (run.next < run.keys.size());
    return;
  }
  do {
    WritePrompt();
    run.entry_starting = true;
    CheckEnteredText(ReadEntryLine());
    LineBreak();
  } while (run.next < run.keys.size());
}

ScriptKey Typed(char code) {
  return {{KeyName::Character, static_cast<std::uint8_t>(code)}, false};
}
ScriptKey Named(KeyName name) {
  return {{name, 0}, false};
}

CountedText EditFixedScript(const std::uint8_t (&config)[kConfigBytes],
                            std::vector<ScriptKey> keys) {
  run = FuzzRun{};
  SetUpScreen(config);
  run.keys = std::move(keys);
  ReplaceEntryTerminal(&kFuzzTerminal);
  WritePrompt();
  run.entry_starting = true;
  const CountedText text = ReadEntryLine();
  ReplaceEntryTerminal(nullptr);
  CheckEnteredText(text);
  CheckScreen();
  return text;
}

// Two fixed scripts, checked against what the key table says they give: one edits in
// the middle of the screen, one scrolls the text area from its bottom row.
void CheckFixedScripts() {
  const std::uint8_t middle[kConfigBytes] = {0, 14, 10, 0, 21};  // 80x25, row 11, 22 long
  const CountedText edited = EditFixedScript(
      middle, {Typed('1'), Typed('2'), Typed('3'), Typed('4'), Typed('5'), Named(KeyName::Home),
               Named(KeyName::Insert), Typed('9'), Named(KeyName::End), Typed('\t'), Typed('x'),
               Named(KeyName::Left), Named(KeyName::Left), Named(KeyName::Backspace), Typed('\x14'),
               Named(KeyName::CtrlLeft), Named(KeyName::Delete), Typed('\x06'), Typed('\x05')});
  // 912345, two blanks and x; Backspace takes the second blank: 912345 x; Ctrl+Left
  // to 0, Del: 12345 x; Ctrl+F over the word and the blank to x; Ctrl+E cuts there.
  Check(edited == "12345 ");
  Check(run.longest == 9);
  Check(KeyLabelsShown());
  Check(CursorPosition().row == 11 && CursorPosition().column == 23 + 6);
  for (int column = 1; column <= 80; ++column) {
    Check(Display().cells[24][column - 1].code ==
          static_cast<std::uint8_t>(KeyLabelAt(column, 80)));
  }

  const std::uint8_t bottom[kConfigBytes] = {0, 7, 23, 0, 21};  // 80x25, row 24, 22 long
  std::vector<ScriptKey> sevens(60, Typed('7'));
  sevens.push_back(Named(KeyName::Home));
  const CountedText scrolled = EditFixedScript(bottom, sevens);
  // The 59th seven wrapped onto row 25, which scrolled the text area by one row.
  Check(scrolled == std::string(60, '7'));
  Check(run.scrolled == 1);
  Check(Display().cells[22][0].code == 'A' && Display().cells[22][22].code == '7');
  Check(CursorPosition().row == 24 && CursorPosition().column == 3);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Redirected standard output goes nowhere.
  const int null_device = open("/dev/null", O_WRONLY);
  if (null_device >= 0) dup2(null_device, STDOUT_FILENO);
  CheckFixedScripts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kConfigBytes + 1) return 0;
  run = FuzzRun{};
  SetUpScreen(data);
  Decode(data + kConfigBytes + 1, size - kConfigBytes - 1);
  ReplaceEntryTerminal(&kFuzzTerminal);
  RunEntries(data[kConfigBytes] % 2 == 1);
  CheckScreen();
  ReplaceEntryTerminal(nullptr);
  return 0;
}
