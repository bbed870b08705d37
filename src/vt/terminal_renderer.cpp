// The renderer. Its divisions, in order:
//   what the terminal shows: cells as visuals, pens, the cursor, the geometry, the state;
//   the writer: numbers and CSI, moves, pens, the erasing pen, cells and repeats;
//   one row: its plain differences, a shift of its tail, and the cheapest plan of those;
//   the screen: the target rows, the geometry, the scroll region, a clear, the text
//   area's scrolls and the erase of blank rows below;
//   the cursor: drawn into its cell, or its shape and colour, and what gives them back;
//   the restore's record of the dialogue's rows;
//   the functions of terminal_renderer.hpp.
#include "vt/terminal_renderer.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "display/glyphs.hpp"
#include "vt/vt_terminal.hpp"

namespace {

// The cursor drawn into its cell, for a terminal whose own may not show: the PC's
// shapes, a line under the cell in overwrite mode, the cell reversed in insert mode.
enum class DrawnCursor : std::uint8_t { None, Line, Block };

// What the terminal shows of a cell. A blank glyph looks the same in every foreground
// and blink, so only its background counts, unless the cursor is drawn on it.
struct Visual {
  std::uint8_t code;
  std::uint8_t attribute;
  DrawnCursor cursor = DrawnCursor::None;
  bool operator==(const Visual&) const = default;
};
// Rows of them are compared as bytes (SameCells).
static_assert(std::has_unique_object_representations_v<Visual>);
// A cell in the terminal's own colours, as clearing leaves it: no cell of the model
// looks so, since blanks show as code 32 in their background, black included.
constexpr Visual kErased = {0, 0};
constexpr Visual kBlackBlank = {32, 0};

// Each row of the record: its glyphs of up to three bytes, the move to it and the erase
// after it (or the blanks written in its place, as on the rows below it where the
// terminal cannot erase them); then the cursor placed and every mode given back.
static_assert(kDisplayMaxRows * (kDisplayMaxColumns * 3 + 5) + 256 <= kTerminalRestoreCapacity);

// The SGR state: foreground 30-37, 90-97 or 39; blink; background 40-47 or 49; the
// underline and the reverse of a drawn cursor.
struct Pen {
  int foreground;
  bool blink;
  int background;
  bool underline = false;
  bool reverse = false;
  bool operator==(const Pen&) const = default;
};
constexpr Pen kDefaultPen = {39, false, 49};
constexpr int kTextGrey = 37;  // the PC's light grey, colour 7

// PC colour index to ANSI: bits 0 and 2 swap (PC 1 is blue, ANSI 1 is red), both ways.
constexpr int AnsiColour(int pc) {
  return (pc & 2) | ((pc & 1) << 2) | ((pc & 4) >> 2);
}

// Terminal coordinates; pending: the last column was written and the terminal's own
// wrap waits, so only absolute moves and CR are safe.
struct Cursor {
  int row;
  int column;
  bool pending;
};

struct Geometry {
  int model_rows;
  int terminal_rows;
  int terminal_columns;
  int visible_rows;
  int visible_columns;
  int top;            // the model row on terminal row 1
  int region_bottom;  // terminal rows 1 to this form the scroll region; 0: none
  bool full_width;    // the model reaches the terminal's right edge
  bool full_screen;   // ... and its bottom edge: nothing of the terminal lies outside
};

using Row = std::array<Visual, kDisplayMaxColumns + 1>;  // columns 1 to visible_columns
using Rows = std::array<Row, kDisplayMaxRows + 1>;       // rows 1 to visible_rows

struct RendererState {
  RendererTerminal terminal = {25, 80, false, XtermCapabilities()};
  bool redraw = true;
  bool drawn = false;
  Geometry geometry = {};
  Rows shown = {};
  Rows targets = {};                  // what each row is to show, worked out afresh at each render
  int region_bottom = 0;              // as last sent
  int scrolls = 0;                    // of the text area, not sent yet
  std::uint32_t display_scrolls = 0;  // the display memory's counts at the last render
  std::uint32_t display_bells = 0;
  Cursor cursor = {1, 1, false};
  Pen pen = kDefaultPen;
  bool cursor_state_known = false;
  bool cursor_visible = false;
  CursorShape cursor_shape = CursorShape::Normal;
  TerminalAnswers answers;  // the terminal's own shape and colour among them
};
RendererState renderer;

const TerminalCapabilities& Can() {
  return renderer.terminal.capabilities;
}

// The cursor drawn into its cell, the terminal's own hidden and untouched.
bool CursorDrawn() {
  return CursorFormsFor(Can(), renderer.answers).drawn;
}

Visual VisualOf(DisplayCell cell) {
  // Without colours every cell is shown in the terminal's own.
  const std::uint8_t attribute = Can().colours ? cell.attribute : 0;
  if (GlyphIsBlank(cell.code)) return {32, static_cast<std::uint8_t>(attribute & 0x70)};
  return {cell.code, attribute};
}

Pen PenFor(Visual visual, Pen current) {
  const bool underline = visual.cursor == DrawnCursor::Line;
  const bool reverse = visual.cursor == DrawnCursor::Block;
  if (!Can().colours) {
    return {kDefaultPen.foreground, false, kDefaultPen.background, underline, reverse};
  }
  const int background = 40 + AnsiColour((visual.attribute >> 4) & 7);
  if (visual.code == 32 && visual.cursor == DrawnCursor::None) {
    // Any foreground but the terminal's own: a terminal that draws its cursor in the
    // colour of the cell under it (or a multiplexer that hands the cell on to one) would
    // draw it in the theme's, which may be the black of the screen.
    const bool own = current.foreground == kDefaultPen.foreground;
    return {own ? kTextGrey : current.foreground, current.blink, background};
  }
  const int foreground = visual.attribute & 15;
  return {(foreground >= 8 ? 90 : 30) + AnsiColour(foreground & 7), (visual.attribute & 128) != 0,
          background, underline, reverse};
}

// A pen that erasing and shifting may use: one with a drawn cursor's underline or
// reverse would leave them in the cells in some terminals.
bool PlainPen(Pen pen) {
  return !pen.underline && !pen.reverse;
}

// What erasing, inserting and scrolling leave in the cells with this pen: the pen's
// background on a terminal with background colour erase, else the terminal's own.
Visual ErasedBy(Pen pen) {
  if (!Can().colours) return kBlackBlank;  // looks as a blank of the model does
  if (!Can().background_erase || pen.background == kDefaultPen.background) return kErased;
  return {32, static_cast<std::uint8_t>(AnsiColour(pen.background - 40) << 4)};
}

// Bytes so far and the terminal state they leave.
struct Writer {
  std::string out;
  Cursor cursor;
  Pen pen;
};

void AppendNumber(std::string& out, int number) {
  out += std::to_string(number);
}

void AppendCsi(std::string& out, int parameter, char final_byte) {
  out += "\x1b[";
  if (parameter != 1) AppendNumber(out, parameter);
  out += final_byte;
}

// The length of what AppendCsi appends for a positive parameter.
std::size_t CsiLength(int parameter) {
  std::size_t digits = 0;
  if (parameter != 1) {
    for (; parameter > 0; parameter /= 10) ++digits;
  }
  return 3 + digits;
}

// A line feed only moves down: never on the bottom of the scroll region, where it
// would scroll. (Moves never go below the terminal's last row.)
bool LineFeedMovesDown(int row, const Geometry& geometry) {
  return row != geometry.region_bottom;
}

std::string MoveSequence(const Cursor& from, int row, int column, const Geometry& geometry) {
  if (from.row == row && from.column == column && !from.pending) return {};
  std::string best = "\x1b[";
  if (row != 1 || column != 1) AppendNumber(best, row);
  if (column != 1) {
    best += ';';
    AppendNumber(best, column);
  }
  best += 'H';
  const auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  if (from.row == row) {
    if (column == 1) consider("\r");
    if (Can().move_to_column) {
      std::string horizontal;
      AppendCsi(horizontal, column, 'G');
      consider(horizontal);
    }
    if (!from.pending && column < from.column) {
      const int distance = from.column - column;
      if (distance <= 4) consider(std::string(static_cast<std::size_t>(distance), '\b'));
      if (Can().move_relative) {
        std::string back;
        AppendCsi(back, distance, 'D');
        consider(back);
      }
    }
    if (!from.pending && column > from.column && Can().move_relative) {
      std::string forward;
      AppendCsi(forward, column - from.column, 'C');
      consider(forward);
    }
  } else {
    if (row == from.row + 1 && column == 1 && LineFeedMovesDown(from.row, geometry)) {
      consider("\r\n");
    }
    if (!from.pending && column == from.column && Can().move_to_row) {
      std::string vertical;
      AppendCsi(vertical, row, 'd');
      consider(vertical);
    }
  }
  return best;
}

void MoveTo(Writer& writer, int row, int column, const Geometry& geometry) {
  writer.out += MoveSequence(writer.cursor, row, column, geometry);
  writer.cursor = {row, column, false};
}

std::string PenSequence(Pen from, Pen to) {
  if (from == to) return {};
  std::string changes = "\x1b[";
  const auto add = [&changes](int parameter) {
    if (changes.size() > 2) changes += ';';
    AppendNumber(changes, parameter);
  };
  if (from.foreground != to.foreground) add(to.foreground);
  if (from.blink != to.blink) add(to.blink ? 5 : 25);
  if (from.underline != to.underline) add(to.underline ? 4 : 24);
  if (from.reverse != to.reverse) add(to.reverse ? 7 : 27);
  if (from.background != to.background) add(to.background);
  changes += 'm';
  std::string reset = "\x1b[0";
  if (to.foreground != kDefaultPen.foreground) reset += ';' + std::to_string(to.foreground);
  if (to.blink) reset += ";5";
  if (to.underline) reset += ";4";
  if (to.reverse) reset += ";7";
  if (to.background != kDefaultPen.background) reset += ';' + std::to_string(to.background);
  reset += 'm';
  return reset.size() < changes.size() ? reset : changes;
}

void SetPen(Writer& writer, Pen pen) {
  writer.out += PenSequence(writer.pen, pen);
  writer.pen = pen;
}

// The pen for erasing with fill in mind: its background where erasing gives it and
// nothing outside the model is touched, else the terminal's own. Where the entry says
// erasing gives the terminal's own, the pen takes the default background all the same:
// some such terminals fill with the pen's (tmux 3.5 does, scrolling too). Gives what the
// erased cells then show.
Visual SetErasingPen(Writer& writer, Visual fill, bool reaches_outside) {
  if (!Can().background_erase) {
    SetPen(writer, {writer.pen.foreground, writer.pen.blink, kDefaultPen.background});
    return ErasedBy(writer.pen);
  }
  Pen pen = {writer.pen.foreground, writer.pen.blink, kDefaultPen.background};
  if (!reaches_outside) pen = PenFor(fill, writer.pen);
  if (ErasedBy(pen) != fill) pen.background = kDefaultPen.background;
  SetPen(writer, pen);
  return ErasedBy(pen);
}

void Advance(Writer& writer, int count, const Geometry& geometry) {
  if (writer.cursor.column + count > geometry.terminal_columns) {
    writer.cursor.column = geometry.terminal_columns;
    writer.cursor.pending = true;
  } else {
    writer.cursor.column += count;
  }
}

void WriteCell(Writer& writer, Row& shown, int column, Visual visual, const Geometry& geometry) {
  SetPen(writer, PenFor(visual, writer.pen));
  writer.out += GlyphBytes(visual.code, renderer.terminal.utf8);
  shown[static_cast<std::size_t>(column)] = visual;
  Advance(writer, 1, geometry);
}

// After a cell just written, the same cells that follow it up to last by one repeat,
// where the terminal has it and that is shorter. The column after them.
int RepeatCell(Writer& writer, Row& shown, const Row& target, int column, int last,
               const Geometry& geometry) {
  if (!Can().repeat_character) return column + 1;
  const Visual visual = target[static_cast<std::size_t>(column)];
  int end = column + 1;
  while (end <= last && target[static_cast<std::size_t>(end)] == visual) ++end;
  // Up to the last of them that the terminal does not show yet.
  while (end > column + 1 && shown[static_cast<std::size_t>(end - 1)] == visual) --end;
  const int count = end - column - 1;
  std::string repeat;
  AppendCsi(repeat, count, 'b');
  if (count < 1 || repeat.size() >= static_cast<std::size_t>(count) *
                                        GlyphBytes(visual.code, renderer.terminal.utf8).size()) {
    return column + 1;
  }
  writer.out += repeat;
  for (int filled = column + 1; filled < end; ++filled) {
    shown[static_cast<std::size_t>(filled)] = visual;
  }
  Advance(writer, count, geometry);
  return end;
}

std::size_t RewriteCost(const Writer& writer, const Row& target, int first, int last) {
  std::size_t cost = 0;
  Pen pen = writer.pen;
  for (int column = first; column <= last; ++column) {
    const Visual visual = target[static_cast<std::size_t>(column)];
    const Pen wanted = PenFor(visual, pen);
    cost +=
        PenSequence(pen, wanted).size() + GlyphBytes(visual.code, renderer.terminal.utf8).size();
    pen = wanted;
  }
  return cost;
}

// To a cell of the row: by a move, or by writing again the cells on the way where
// that is shorter (they already show what they should).
void GoTo(Writer& writer, Row& shown, const Row& target, int row, int column,
          const Geometry& geometry) {
  const Cursor& cursor = writer.cursor;
  const bool on_row = cursor.row == row && !cursor.pending;
  if (on_row && cursor.column < column &&
      RewriteCost(writer, target, cursor.column, column - 1) <=
          MoveSequence(cursor, row, column, geometry).size()) {
    for (int between = cursor.column; between < column; ++between) {
      WriteCell(writer, shown, between, target[static_cast<std::size_t>(between)], geometry);
    }
  } else {
    MoveTo(writer, row, column, geometry);
  }
}

// How a row's blank end is made: written like the rest, or erased to the end of the
// line, or by a count of characters erased.
enum class Tail { Written, EraseLine, EraseCharacters };

// Writes the cells that differ, moving or rewriting equal cells between them,
// whichever is shorter; the row's blank end as tail says. Whether a blank glyph went
// into the row's blank end (after its last character that is not a blank).
bool WriteRowDifferences(Writer& writer, Row& shown, const Row& target, int row, Tail tail,
                         const Geometry& geometry) {
  const int columns = geometry.visible_columns;
  const Visual blank = target[static_cast<std::size_t>(columns)];
  // Only an erase that leaves the blanks wanted; a wider terminal keeps its own colours
  // beyond the model.
  const bool erasable = blank.code == 32 &&
                        (tail == Tail::EraseLine ? Can().erase_line && geometry.full_width
                                                 : Can().erase_characters) &&
                        ErasedBy(PenFor(blank, writer.pen)) == blank;
  if (!erasable) tail = Tail::Written;
  int last_character = columns;
  while (last_character > 0 && target[static_cast<std::size_t>(last_character)] == blank) {
    --last_character;
  }
  bool blank_end_written = false;
  for (int column = last_character + 1; tail == Tail::Written && column <= columns; ++column) {
    blank_end_written = blank_end_written || shown[static_cast<std::size_t>(column)] != blank;
  }
  const int last_text = tail == Tail::Written ? columns : last_character;
  for (int column = 1; column <= last_text;) {
    if (shown[static_cast<std::size_t>(column)] == target[static_cast<std::size_t>(column)]) {
      ++column;
      continue;
    }
    GoTo(writer, shown, target, row, column, geometry);
    WriteCell(writer, shown, column, target[static_cast<std::size_t>(column)], geometry);
    column = RepeatCell(writer, shown, target, column, last_text, geometry);
  }
  if (last_text == columns) return blank_end_written;
  bool tail_differs = false;
  for (int column = last_text + 1; column <= columns; ++column) {
    tail_differs = tail_differs || shown[static_cast<std::size_t>(column)] != blank;
  }
  if (!tail_differs) return false;
  MoveTo(writer, row, last_text + 1, geometry);
  const Visual erased = SetErasingPen(writer, blank, false);
  if (tail == Tail::EraseLine) {
    writer.out += "\x1b[K";
  } else {
    AppendCsi(writer.out, columns - last_text, 'X');
  }
  for (int column = last_text + 1; column <= columns; ++column) {
    shown[static_cast<std::size_t>(column)] = erased;
  }
  return false;
}

enum class Shift { None, Insert, Delete };

struct RowPlan {
  Writer writer;
  Row shown;
  bool blank_end_written = false;
};

RowPlan PlanRow(const Writer& start, const Row& shown, const Row& target, int row, Shift shift,
                int at, int count, Tail tail, const Geometry& geometry) {
  RowPlan plan = {{{}, start.cursor, start.pen}, shown};
  const int columns = geometry.visible_columns;
  Row& cells = plan.shown;
  if (shift != Shift::None) {
    MoveTo(plan.writer, row, at, geometry);
    // The pen stays, unless a deletion would bring its background in beyond the model.
    const Visual filled = geometry.full_width && PlainPen(plan.writer.pen)
                              ? ErasedBy(plan.writer.pen)
                              : SetErasingPen(plan.writer, kErased, true);
    AppendCsi(plan.writer.out, count, shift == Shift::Insert ? '@' : 'P');
    if (shift == Shift::Insert) {
      for (int column = columns; column >= at + count; --column) {
        cells[static_cast<std::size_t>(column)] = cells[static_cast<std::size_t>(column - count)];
      }
      for (int column = at; column < at + count; ++column) {
        cells[static_cast<std::size_t>(column)] = filled;
      }
    } else {
      for (int column = at; column <= columns - count; ++column) {
        cells[static_cast<std::size_t>(column)] = cells[static_cast<std::size_t>(column + count)];
      }
      // Cells from beyond the model come in on a wider terminal.
      for (int column = columns - count + 1; column <= columns; ++column) {
        cells[static_cast<std::size_t>(column)] = geometry.full_width ? filled : kErased;
      }
    }
  }
  plan.blank_end_written = WriteRowDifferences(plan.writer, cells, target, row, tail, geometry);
  return plan;
}

// Every row is compared at every flush, where a key changes one: as bytes, which is
// several times quicker than cell by cell.
bool SameCells(const Row& shown, const Row& target, const Geometry& geometry) {
  return std::memcmp(shown.data() + 1, target.data() + 1,
                     static_cast<std::size_t>(geometry.visible_columns) * sizeof(Visual)) == 0;
}

// An insertion pushes cells past the model's last column; on a wider terminal they
// would stay visible there, so it is only used when they are blank.
bool InsertionKeepsRightEdge(const Row& shown, int count, const Geometry& geometry) {
  if (geometry.terminal_columns == geometry.visible_columns) return true;
  for (int column = geometry.visible_columns - count + 1; column <= geometry.visible_columns;
       ++column) {
    if (shown[static_cast<std::size_t>(column)] != kErased) return false;
  }
  return true;
}

// The cheapest of: the plain differences, and a shift of the row's tail by ICH or DCH
// followed by the differences left, each with or without erasing the blank end. The
// move to where the cursor will finally stand is counted too. A blank end that can be
// erased is never written: a screen reader reads a written blank as a space, where the
// model holds none (after an entry shortened by Backspace, for instance).
void DrawRow(Writer& writer, const Row& target, int row, const Cursor& final_cursor,
             const Geometry& geometry) {
  Row& shown = renderer.shown[static_cast<std::size_t>(row)];
  if (SameCells(shown, target, geometry)) return;
  const int columns = geometry.visible_columns;
  int first = 1;
  while (shown[static_cast<std::size_t>(first)] == target[static_cast<std::size_t>(first)]) {
    ++first;
  }
  const auto cost = [&](const RowPlan& plan) {
    return plan.writer.out.size() +
           MoveSequence(plan.writer.cursor, final_cursor.row, final_cursor.column, geometry).size();
  };
  RowPlan best = PlanRow(writer, shown, target, row, Shift::None, 0, 0, Tail::Written, geometry);
  std::size_t best_cost = cost(best);
  const auto consider = [&](Shift shift, int count) {
    for (const Tail tail : {Tail::Written, Tail::EraseLine, Tail::EraseCharacters}) {
      if (shift == Shift::None && tail == Tail::Written) continue;
      // A shift's plan holds its sequence: where that alone costs what the best does, the
      // plan cannot be cheaper (a typed key is one byte, and tries no shift at all).
      if (shift != Shift::None && CsiLength(count) >= best_cost) return;
      RowPlan plan = PlanRow(writer, shown, target, row, shift, first, count, tail, geometry);
      const std::size_t plan_cost = cost(plan);
      const bool erases_instead = best.blank_end_written && !plan.blank_end_written;
      if (erases_instead ||
          (plan_cost < best_cost && plan.blank_end_written == best.blank_end_written)) {
        best = std::move(plan);
        best_cost = plan_cost;
      }
    }
  };
  consider(Shift::None, 0);
  const Visual first_shown = shown[static_cast<std::size_t>(first)];
  const Visual first_target = target[static_cast<std::size_t>(first)];
  for (int count = 1; Can().insert_delete && first + count <= columns; ++count) {
    if (first_shown != kErased && target[static_cast<std::size_t>(first + count)] == first_shown &&
        InsertionKeepsRightEdge(shown, count, geometry)) {
      consider(Shift::Insert, count);
    }
    if (first_target != kErased && shown[static_cast<std::size_t>(first + count)] == first_target) {
      consider(Shift::Delete, count);
    }
  }
  writer.out += best.writer.out;
  writer.cursor = best.writer.cursor;
  writer.pen = best.writer.pen;
  shown = best.shown;
}

void FillTargetRow(Row& row, const DisplayMemory& display, int model_row,
                   const Geometry& geometry) {
  row[0] = kErased;
  for (int column = 1; column <= geometry.visible_columns; ++column) {
    row[static_cast<std::size_t>(column)] = VisualOf(display.cells[model_row - 1][column - 1]);
  }
  std::fill(row.begin() + geometry.visible_columns + 1, row.end(), kErased);
}

// What each terminal row is to show, worked out once per render, in the renderer's own
// rows: a fresh set of them on the stack would be 12 kB to initialise at every key.
Rows& TargetRows(const DisplayMemory& display, const Geometry& geometry) {
  for (int row = 1; row <= geometry.visible_rows; ++row) {
    FillTargetRow(renderer.targets[static_cast<std::size_t>(row)], display, geometry.top + row - 1,
                  geometry);
  }
  return renderer.targets;
}

Geometry GeometryFor(const DisplayMemory& display) {
  Geometry geometry = {};
  geometry.model_rows = display.rows;
  geometry.terminal_rows = renderer.terminal.rows > 0 ? renderer.terminal.rows : display.rows;
  geometry.terminal_columns =
      renderer.terminal.columns > 0 ? renderer.terminal.columns : display.columns;
  geometry.visible_rows = std::min(display.rows, geometry.terminal_rows);
  geometry.visible_columns = std::min(display.columns, geometry.terminal_columns);
  geometry.full_width = geometry.visible_columns == geometry.terminal_columns;
  geometry.full_screen = geometry.full_width && geometry.visible_rows == geometry.terminal_rows;
  // A short terminal shows the model's bottom rows, the key labels on its last row,
  // and higher ones only while the cursor stands above them.
  const int last_top = display.rows - geometry.visible_rows + 1;
  geometry.top = std::clamp(display.cursor_row, 1, last_top);
  // The text area scrolls as a region while the bottom rows are shown; otherwise the
  // region last sent stays, as nothing scrolls through it.
  geometry.region_bottom = renderer.redraw ? 0 : renderer.region_bottom;
  if (Can().scroll_region && geometry.top == last_top && geometry.visible_rows >= 3) {
    geometry.region_bottom = geometry.visible_rows - 1;
  }
  return geometry;
}

// Where the terminal has no scroll region, the cursor is only brought home, as setting
// one does.
void SetRegion(Writer& writer, const Geometry& geometry) {
  if (!Can().scroll_region) {
    writer.out += "\x1b[H";
  } else if (geometry.region_bottom == 0) {
    writer.out += "\x1b[r";
  } else {
    writer.out += "\x1b[1;";
    AppendNumber(writer.out, geometry.region_bottom);
    writer.out += 'r';
  }
  writer.cursor = {1, 1, false};
  renderer.region_bottom = geometry.region_bottom;
}

// Clears the terminal: in the model's black where the model covers it all and erasing
// gives that, else in the terminal's own colours.
void Redraw(Writer& writer, const Geometry& geometry) {
  writer.out += "\x1b[0m";
  writer.out += Can().keypad_on;
  if (CursorDrawn()) {
    writer.out += "\x1b[?25l";  // the drawn cursor is the only one
  } else {
    // The theme's cursor colour may be the black the model is drawn in.
    writer.out += Can().cursor_colour_set;
  }
  writer.pen = kDefaultPen;
  SetRegion(writer, geometry);
  const Visual cleared = SetErasingPen(writer, kBlackBlank, !geometry.full_screen);
  writer.out += "\x1b[2J";
  for (Row& row : renderer.shown) row.fill(cleared);
  renderer.cursor_state_known = CursorDrawn();
  renderer.cursor_visible = false;
  renderer.scrolls = 0;
}

// A scroll of the text area is sent as a scroll of the scroll region, when that leaves
// more rows right than drawing them in place would.
void ScrollTextArea(Writer& writer, const Rows& targets, const Geometry& geometry,
                    bool same_window) {
  const int region_rows = geometry.region_bottom;
  const int count = std::min(renderer.scrolls, region_rows);
  renderer.scrolls = 0;
  if (count == 0 || region_rows == 0 || !same_window) return;
  int kept_by_scrolling = 0;
  int kept_in_place = 0;
  for (int row = 1; row <= region_rows; ++row) {
    const Row& target = targets[static_cast<std::size_t>(row)];
    if (row + count <= region_rows &&
        SameCells(renderer.shown[static_cast<std::size_t>(row + count)], target, geometry)) {
      ++kept_by_scrolling;
    }
    if (SameCells(renderer.shown[static_cast<std::size_t>(row)], target, geometry)) {
      ++kept_in_place;
    }
  }
  if (kept_by_scrolling <= kept_in_place) return;
  // Column 1 first: a line feed then lands in the same place whether or not the
  // terminal adds a carriage return to it.
  MoveTo(writer, region_rows, 1, geometry);
  const Row& last = targets[static_cast<std::size_t>(region_rows)];
  const Visual fill = {32, static_cast<std::uint8_t>(last[1].attribute & 0x70)};
  const Visual erased = SetErasingPen(writer, fill, !geometry.full_width);
  if (count > 4 && Can().scroll_count) {
    AppendCsi(writer.out, count, 'S');
  } else {
    writer.out += std::string(static_cast<std::size_t>(count), '\n');
  }
  for (int row = 1; row <= region_rows; ++row) {
    Row& shown = renderer.shown[static_cast<std::size_t>(row)];
    if (row + count <= region_rows) {
      shown = renderer.shown[static_cast<std::size_t>(row + count)];
    } else {
      shown.fill(erased);
    }
  }
}

// Rows that are to be wholly blank down to the bottom are erased in one go, where
// erasing gives their blanks.
void EraseBelow(Writer& writer, const Rows& targets, const Geometry& geometry) {
  if (!Can().erase_below) return;
  const Visual blank = targets[static_cast<std::size_t>(geometry.visible_rows)][1];
  if (blank.code != 32) return;
  Row blank_row;
  blank_row.fill(blank);
  int first_blank = geometry.visible_rows + 1;
  while (first_blank > 1 &&
         SameCells(targets[static_cast<std::size_t>(first_blank - 1)], blank_row, geometry)) {
    --first_blank;
  }
  int rows_to_erase = 0;
  for (int row = first_blank; row <= geometry.visible_rows; ++row) {
    if (!SameCells(renderer.shown[static_cast<std::size_t>(row)], blank_row, geometry)) {
      ++rows_to_erase;
    }
  }
  if (rows_to_erase < 2) return;
  Writer trial = writer;
  const Visual erased = SetErasingPen(trial, blank, !geometry.full_screen);
  if (erased != blank) return;
  writer = trial;
  MoveTo(writer, first_blank, 1, geometry);
  writer.out += "\x1b[J";
  for (int row = first_blank; row <= geometry.visible_rows; ++row) {
    renderer.shown[static_cast<std::size_t>(row)].fill(erased);
  }
}

Cursor FinalCursor(const DisplayMemory& display, const Geometry& geometry) {
  const int column = std::min({display.cursor_column, display.columns, geometry.visible_columns});
  return {display.cursor_row - geometry.top + 1, column, false};
}

// The cell under the cursor in the cursor's form, in the cell's own foreground as the
// PC draws it; a blank whose foreground is its background gets the text's light grey.
void DrawCursorInto(Rows& targets, const DisplayMemory& display, const Cursor& cursor,
                    const Geometry& geometry) {
  if (!CursorDrawn() || !display.cursor_shown || cursor.row < 1 ||
      cursor.row > geometry.visible_rows || cursor.column < 1) {
    return;
  }
  Visual& visual =
      targets[static_cast<std::size_t>(cursor.row)][static_cast<std::size_t>(cursor.column)];
  const DisplayCell cell =
      display.cells[geometry.top + cursor.row - 2][static_cast<std::size_t>(cursor.column - 1)];
  if (GlyphIsBlank(cell.code) && (cell.attribute & 15) == ((cell.attribute >> 4) & 7)) {
    visual.attribute = static_cast<std::uint8_t>((cell.attribute & 0xF0) | 7);
  } else {
    visual.attribute = cell.attribute;
  }
  visual.cursor =
      display.cursor_shape == CursorShape::Insert ? DrawnCursor::Block : DrawnCursor::Line;
}

// Shapes are sent only to a terminal known to take them.
bool ShapesShown() {
  const CursorForms forms = CursorFormsFor(Can(), renderer.answers);
  return forms.shapes && !forms.drawn;
}

// The terminal's own shape where it told it, else the reset to the shape its user
// configured (a fixed shape would replace the user's); that one too where the report
// is the one the terminal gives for it.
void AppendShapeRestore(std::string& out) {
  const int style = renderer.answers.cursor_style;
  if (Can().linux_cursor_forms) {
    out += "\x1b[?0c";
  } else if (style < 0 || style == Can().default_style_report) {
    out += "\x1b[0 q";
  } else {
    out += "\x1b[";
    AppendNumber(out, style);
    out += " q";
  }
}

// The terminal's own colour as it reported it, else the reset of the colour set.
void AppendColourRestore(std::string& out) {
  if (Can().cursor_colour_set.empty() || CursorDrawn()) return;
  if (renderer.answers.cursor_colour.empty()) {
    out += Can().cursor_colour_reset;
    return;
  }
  out += "\x1b]12;";
  out += renderer.answers.cursor_colour;
  out += "\x1b\\";
}

void AppendPosition(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, column);
  out += 'H';
}

// Rows written again in the terminal's own colours, as the text alone: the text stays as
// a record of the run, and the model's black, a drawn cursor and whatever CAN left go.
void AppendRecord(std::string& out, int first_row, int last_row, const Geometry& geometry) {
  if (first_row == 1) {
    out += "\x1b[H";
  } else {
    AppendPosition(out, first_row, 1);
  }
  for (int row = first_row; row <= last_row; ++row) {
    if (row > first_row) out += "\r\n";
    const Row& shown = renderer.shown[static_cast<std::size_t>(row)];
    int end = geometry.visible_columns;
    while (end >= 1 && GlyphIsBlank(shown[static_cast<std::size_t>(end)].code)) --end;
    for (int column = 1; column <= end; ++column) {
      out += GlyphBytes(shown[static_cast<std::size_t>(column)].code, renderer.terminal.utf8);
    }
    // A full row leaves its last cell waiting to wrap, where erasing would take it.
    if (end >= geometry.terminal_columns) continue;
    if (Can().erase_line) {
      out += "\x1b[K";
    } else {
      out.append(static_cast<std::size_t>(geometry.visible_columns - end), ' ');
    }
  }
}

// The shell goes on from the cursor in the terminal's own colours: what the model shows
// from its row down is erased, or, where the terminal cannot, written over with blanks.
void AppendEraseBelow(std::string& out, int first_row, const Geometry& geometry) {
  if (Can().erase_below) {
    out += "\x1b[J";
    return;
  }
  if (first_row > geometry.visible_rows) return;
  for (int row = first_row; row <= geometry.visible_rows; ++row) {
    AppendPosition(out, row, 1);
    out.append(static_cast<std::size_t>(geometry.visible_columns), ' ');
  }
  AppendPosition(out, first_row, 1);
}

void AppendShape(std::string& out, CursorShape shape) {
  if (Can().linux_cursor_forms) {
    out += shape == CursorShape::Insert ? "\x1b[?4c" : "\x1b[?2c";
  } else {
    out += shape == CursorShape::Insert ? "\x1b[1 q" : "\x1b[3 q";
  }
}

void PlaceCursor(Writer& writer, const DisplayMemory& display, const Cursor& final_cursor,
                 const Geometry& geometry) {
  if (!display.cursor_shown) return;
  const bool there = writer.cursor.pending && writer.cursor.row == final_cursor.row &&
                     writer.cursor.column == final_cursor.column;
  if (!there) {
    Row& shown = renderer.shown[static_cast<std::size_t>(final_cursor.row)];
    GoTo(writer, shown, shown, final_cursor.row, final_cursor.column, geometry);
  }
  if (ShapesShown() &&
      (!renderer.cursor_state_known || renderer.cursor_shape != display.cursor_shape)) {
    AppendShape(writer.out, display.cursor_shape);
  }
  const bool drawn = CursorDrawn();
  if (Can().cursor_visibility && !drawn &&
      (!renderer.cursor_state_known || !renderer.cursor_visible)) {
    writer.out += "\x1b[?25h";
  }
  renderer.cursor_state_known = true;
  renderer.cursor_visible = !drawn;
  renderer.cursor_shape = display.cursor_shape;
}

}  // namespace

void NoteTerminalAnswers(const TerminalAnswers& answers) {
  renderer.answers = answers;
}

void ResetRenderer(const RendererTerminal& terminal) {
  renderer.terminal = terminal;
  renderer.redraw = true;
  renderer.scrolls = 0;
}

void RenderDisplay(const DisplayMemory& display, std::string& out) {
  renderer.scrolls += static_cast<int>(display.text_area_scrolls - renderer.display_scrolls);
  renderer.display_scrolls = display.text_area_scrolls;
  const Geometry geometry = GeometryFor(display);
  Writer writer = {{}, renderer.cursor, renderer.pen};
  const bool same_window = !renderer.redraw && geometry.top == renderer.geometry.top;
  if (renderer.redraw) {
    Redraw(writer, geometry);
  } else if (geometry.region_bottom != renderer.region_bottom) {
    SetRegion(writer, geometry);
  }
  // Hidden before drawing, shown after it: the cursor does not run across the screen.
  if (!display.cursor_shown && (!renderer.cursor_state_known || renderer.cursor_visible)) {
    if (Can().cursor_visibility) writer.out += "\x1b[?25l";
    renderer.cursor_state_known = true;
    renderer.cursor_visible = false;
  }
  renderer.geometry = geometry;
  renderer.redraw = false;
  Rows& targets = TargetRows(display, geometry);
  const Cursor final_cursor = FinalCursor(display, geometry);
  DrawCursorInto(targets, display, final_cursor, geometry);
  ScrollTextArea(writer, targets, geometry, same_window);
  EraseBelow(writer, targets, geometry);
  for (int row = 1; row <= geometry.visible_rows; ++row) {
    DrawRow(writer, targets[static_cast<std::size_t>(row)], row, final_cursor, geometry);
  }
  PlaceCursor(writer, display, final_cursor, geometry);
  writer.out.append(display.bells - renderer.display_bells, '\a');
  renderer.display_bells = display.bells;
  renderer.cursor = writer.cursor;
  renderer.pen = writer.pen;
  renderer.drawn = true;
  out += writer.out;
}

void RenderRestore(const DisplayMemory& display, std::string& out) {
  if (!renderer.drawn) return;
  const Geometry& geometry = renderer.geometry;
  const Cursor cursor = FinalCursor(display, geometry);
  // CAN first: it ends a control sequence that a signal may have cut short. The colours
  // are reset before the line break, so that the shell's line is in the terminal's own.
  out += "\x18\x1b[0m";
  if (Can().scroll_region) out += "\x1b[r";
  const int row = std::clamp(cursor.row, 1, geometry.visible_rows);
  if (Can().colours) {
    AppendRecord(out, 1, row, geometry);
  } else {
    // Some terminals (zutty) show CAN as a glyph where their cursor stands, which is
    // also where a drawn cursor leaves its underline or reverse.
    const int at = std::clamp(renderer.cursor.row, 1, geometry.visible_rows);
    AppendRecord(out, at, at, geometry);
  }
  AppendPosition(out, row, cursor.column);
  if (display.cursor_column > 1) out += "\r\n";
  // The model's rows below are blank (or key labels, of no use any more).
  AppendEraseBelow(out, display.cursor_column > 1 ? row + 1 : row, geometry);
  out += Can().keypad_off;
  if (ShapesShown()) AppendShapeRestore(out);
  AppendColourRestore(out);
  if (Can().cursor_visibility) out += "\x1b[?25h";
}
