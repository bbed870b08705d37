// The line editor and the prompted entry of numbers. Its divisions, in order:
//   the limits and the record of the entry under way;
//   the screen: where each character stands, the text written again, the cursor placed;
//   the text: characters placed in groups, deleted, and the words found;
//   the edits, one function each, and their table kEdits in the order of Edit;
//   the entry's start and its line break;
//   ReadEntryLine, InputNumbers and ReplaceEntryTerminal.
#include "console/line_input.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "console/key_table.hpp"
#include "console/keys.hpp"
#include "console/number_parse.hpp"
#include "console/run_endings.hpp"
#include "console/screen_output.hpp"
#include "console/screen_texts.hpp"
#include "display/video.hpp"
#include "platform/error_numbers.hpp"
#include "platform/keyboard.hpp"

namespace {

constexpr int kLongestEntry = 255;
constexpr int kLargestGroup = 16;
constexpr int kTabWidth = 8;

// The catalogue rows that entry writes.
constexpr std::uint8_t kRedoFromStart = 0;  // ReportText

constexpr EntryTerminal kRealTerminal = {ReadKey, KeyWaiting, SoundBell};

struct EntryState {
  const EntryTerminal* terminal = &kRealTerminal;
  std::array<std::uint8_t, kLongestEntry> text{};
  int length = 0;
  int cursor = 0;
  bool insert_mode = false;
  std::array<std::uint8_t, kLargestGroup> group{};
  int group_count = 0;
  CursorRecord start{1, 1};  // the cell of character 0; moves up as the text area scrolls
  int width = 80;
  bool on_screen = true;  // false when neither standard stream is the console
  std::array<float, kLongestEntry> values{};
};
EntryState entry;

bool IsWordCharacter(std::uint8_t code) {
  return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') ||
         (code >= '0' && code <= '9');
}

// The cell of character index; index 0 is where the entry starts.
CursorRecord PositionOf(int index) {
  const int offset = entry.start.column - 1 + index;
  return {entry.start.row + offset / entry.width, offset % entry.width + 1};
}

// The cursor record from which writing puts character index in its cell: just past
// the previous character when the index starts a row, so that the row is reached by
// the line break of a wrap, which scrolls the text area when it has to.
void SetWritePosition(int index) {
  const CursorRecord position = PositionOf(index);
  if (index > 0 && position.column == 1) {
    SetCursorPosition(PositionOf(index - 1).row, entry.width + 1);
  } else {
    SetCursorPosition(position.row, position.column);
  }
}

// Writes the character for index at the cursor record, following the start when the
// text area scrolled under it.
void WriteAt(int index, std::uint8_t code) {
  WriteCharacter(code);
  const int expected_row = PositionOf(index).row;
  const int row = CursorPosition().row;
  if (row < expected_row) entry.start.row -= expected_row - row;
}

// Writes the text again from first on, then blanks over what it lost.
void Redraw(int first, int old_length) {
  if (!entry.on_screen) return;
  const int end = std::max(entry.length, old_length);
  if (first >= end) return;
  SetWritePosition(first);
  for (int index = first; index < end; ++index) {
    WriteAt(index, index < entry.length ? entry.text[index] : ' ');
  }
}

// A cursor that comes to stand just past a row's end stands at the next row's first
// column; its character is written there so that row is on the screen.
void PlaceCursor(int index) {
  if (!entry.on_screen) return;
  const CursorRecord position = PositionOf(index);
  if (index > 0 && position.column == 1) {
    SetWritePosition(index);
    WriteAt(index, index < entry.length ? entry.text[index] : ' ');
  }
  const CursorRecord placed = PositionOf(index);
  SetCursorPosition(placed.row, placed.column);
}

void PlaceCharacters(const std::uint8_t* characters, int count) {
  const int new_length =
      entry.insert_mode ? entry.length + count : std::max(entry.length, entry.cursor + count);
  if (new_length > kLongestEntry) {
    entry.terminal->sound_bell();
    return;
  }
  std::uint8_t* at = entry.text.data() + entry.cursor;
  std::uint8_t* end = entry.text.data() + entry.length;
  if (entry.insert_mode) std::copy_backward(at, end, end + count);
  std::copy(characters, characters + count, at);
  const int old_length = entry.length;
  const int first = entry.cursor;
  entry.length = new_length;
  entry.cursor += count;
  Redraw(first, old_length);
  // The key after a group may act at once (type-ahead): a cursor just past a row's end
  // goes to the next row now, not only before the next wait.
  PlaceCursor(entry.cursor);
}

void PlaceGroup() {
  if (entry.group_count == 0) return;
  PlaceCharacters(entry.group.data(), entry.group_count);
  entry.group_count = 0;
}

void PlaceBlanks(int count) {
  constexpr std::array<std::uint8_t, kTabWidth> kBlanks = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  PlaceCharacters(kBlanks.data(), count);
}

void DeleteAt(int index) {
  std::copy(entry.text.begin() + index + 1, entry.text.begin() + entry.length,
            entry.text.begin() + index);
  --entry.length;
  Redraw(index, entry.length + 1);
}

void TruncateAt(int index) {
  const int old_length = entry.length;
  entry.length = index;
  Redraw(index, old_length);
}

int WordLeftOf(int index) {
  while (index > 0 && !IsWordCharacter(entry.text[index - 1])) --index;
  while (index > 0 && IsWordCharacter(entry.text[index - 1])) --index;
  return index;
}

int WordRightOf(int index) {
  while (index < entry.length && IsWordCharacter(entry.text[index])) ++index;
  while (index < entry.length && !IsWordCharacter(entry.text[index])) ++index;
  return index;
}

// The edits, one function each; each returns true when the entry is done.

bool FinishEntry() {
  if (entry.on_screen && entry.cursor < entry.length) {
    SetWritePosition(entry.cursor);
    for (int index = entry.cursor; index < entry.length; ++index) {
      WriteAt(index, entry.text[index]);
    }
  }
  return true;
}

// At the start of the text it takes the character under the cursor instead.
bool DeleteBackward() {
  if (entry.cursor > 0) {
    --entry.cursor;
    DeleteAt(entry.cursor);
  } else if (entry.length > 0) {
    DeleteAt(0);
  }
  return false;
}

bool DeleteUnderCursor() {
  if (entry.cursor < entry.length) DeleteAt(entry.cursor);
  return false;
}

bool MoveLeft() {
  if (entry.cursor > 0) --entry.cursor;
  return false;
}

// Past the end of the text it types a blank.
bool MoveRight() {
  if (entry.cursor < entry.length) {
    ++entry.cursor;
  } else {
    PlaceBlanks(1);
  }
  return false;
}

bool MoveWordLeft() {
  entry.cursor = WordLeftOf(entry.cursor);
  return false;
}

bool MoveWordRight() {
  entry.cursor = WordRightOf(entry.cursor);
  return false;
}

bool MoveHome() {
  entry.cursor = 0;
  return false;
}

bool MoveEnd() {
  entry.cursor = entry.length;
  return false;
}

bool DeleteToEnd() {
  TruncateAt(entry.cursor);
  return false;
}

bool ClearEntry() {
  entry.cursor = 0;
  TruncateAt(0);
  return false;
}

bool ToggleInsert() {
  entry.insert_mode = !entry.insert_mode;
  return false;
}

bool TypeTab() {
  PlaceBlanks(kTabWidth - entry.cursor % kTabWidth);
  return false;
}

bool ToggleLabels() {
  ShowKeyLabels(!KeyLabelsShown());
  return false;
}

[[noreturn]] bool BreakEntry() {
  PlaceCursor(entry.length);
  EndOnBreak();
}

[[noreturn]] bool EndPastInput() {
  PlaceCursor(entry.length);
  RaiseRunTimeError(kInputPastEndOfFile);
}

bool RingBell() {
  entry.terminal->sound_bell();
  return false;
}

bool LeaveAsIs() {
  return false;
}

struct EditRow {
  Edit edit;
  bool switches_insert_off;
  bool (*apply)();
};
// In the order of Edit.
constexpr EditRow kEdits[] = {
    {Edit::Type, false, LeaveAsIs},  // typed characters are placed in groups instead
    {Edit::Enter, true, FinishEntry},
    {Edit::Backspace, false, DeleteBackward},
    {Edit::Delete, false, DeleteUnderCursor},
    {Edit::Left, true, MoveLeft},
    {Edit::Right, true, MoveRight},
    {Edit::WordLeft, true, MoveWordLeft},
    {Edit::WordRight, true, MoveWordRight},
    {Edit::Home, true, MoveHome},
    {Edit::End, true, MoveEnd},
    {Edit::DeleteToEnd, true, DeleteToEnd},
    {Edit::Clear, true, ClearEntry},
    {Edit::ToggleInsert, false, ToggleInsert},
    {Edit::Tab, false, TypeTab},
    {Edit::ToggleLabels, false, ToggleLabels},
    {Edit::Break, true, BreakEntry},
    {Edit::EndOfInput, false, EndPastInput},
    {Edit::InsertOff, true, LeaveAsIs},
    {Edit::Bell, false, RingBell},
    {Edit::Nothing, false, LeaveAsIs},
};

constexpr bool EditsInOrder() {
  for (std::size_t i = 0; i < std::size(kEdits); ++i) {
    if (static_cast<std::size_t>(kEdits[i].edit) != i) return false;
  }
  return std::size(kEdits) == static_cast<std::size_t>(Edit::Nothing) + 1;
}
static_assert(EditsInOrder());

// Acts on one key other than a typed character; true when the entry is done.
bool Apply(Edit edit) {
  const EditRow& row = kEdits[static_cast<std::size_t>(edit)];
  if (row.switches_insert_off) entry.insert_mode = false;
  return row.apply();
}

void StartEntry() {
  const ConsoleStatus status = GetConsoleStatus();
  entry.length = 0;
  entry.cursor = 0;
  entry.insert_mode = false;
  entry.group_count = 0;
  entry.width = ScreenLayout().width;
  entry.on_screen = status.output_is_console || status.input_is_console;
  if (!entry.on_screen) return;
  entry.start = CursorPosition();
  // A prompt that ended in the last column leaves the entry to start on the next row.
  if (entry.start.column > entry.width) {
    WriteCharacter(' ');
    entry.start = CursorPosition();
    entry.start.column -= 1;
  }
}

void WriteText(CountedText text) {
  for (const char character : text) WriteCharacter(static_cast<std::uint8_t>(character));
}

// The line break after the entry. With standard output redirected the entry was shown
// only on the screen (or nowhere), so standard output gets its text here.
void EndEntryLine(CountedText text) {
  if (GetConsoleStatus().output_is_console) {
    LineBreak();
    return;
  }
  SetEntryEcho(true);
  LineBreak();
  SetEntryEcho(false);
  WriteText(text);
  LineBreak();
}

}  // namespace

CountedText ReadEntryLine() {
  SetEntryEcho(true);
  StartEntry();
  for (;;) {
    if (entry.group_count > 0 && !entry.terminal->key_waiting()) PlaceGroup();
    if (entry.on_screen) {
      PlaceCursor(entry.cursor);
      ShowCursor(entry.insert_mode ? CursorShape::Insert : CursorShape::Normal);
    }
    const Key key = entry.terminal->read_key();
    if (entry.on_screen) HideCursor();
    const Edit edit = EditOf(key);
    if (edit == Edit::Type) {
      if (entry.group_count == kLargestGroup) PlaceGroup();
      entry.group[entry.group_count++] = key.code;
      continue;
    }
    // Redirected input ends with no key before which to place what waits.
    if (edit == Edit::EndOfInput) entry.group_count = 0;
    PlaceGroup();
    if (Apply(edit)) break;
  }
  SetEntryEcho(false);
  return {reinterpret_cast<const char*>(entry.text.data()), static_cast<std::size_t>(entry.length)};
}

void InputNumbers(CountedText prompt, std::span<float* const> targets) {
  const std::span<float> values(entry.values.data(), std::min(targets.size(), entry.values.size()));
  for (;;) {
    WriteText(prompt);
    const CountedText text = ReadEntryLine();
    EndEntryLine(text);
    const ParseStatus status = ParseNumberList(text, values);
    if (status == ParseStatus::Accepted) {
      for (std::size_t i = 0; i < values.size(); ++i) *targets[i] = values[i];
      return;
    }
    if (status != ParseStatus::Refused) {
      LineBreak();
      WriteText(ReportMessage(MessageGroup::NumberedError,
                              status == ParseStatus::Overflow ? kOverflow : kTypeMismatch));
    }
    LineBreak();
    WriteText(ReportMessage(MessageGroup::ReportText, kRedoFromStart));
    LineBreak();
  }
}

void ReplaceEntryTerminal(const EntryTerminal* terminal) {
  entry.terminal = terminal != nullptr ? terminal : &kRealTerminal;
}
