#include "platform/terminal_renderer.hpp"

#include <algorithm>
#include <array>

#include "platform/glyphs.hpp"

namespace {

// What the terminal shows of a cell. A blank glyph looks the same in every foreground
// and blink, so only its background counts.
struct Visual {
  std::uint8_t code;
  std::uint8_t attribute;
  bool operator==(const Visual&) const = default;
};
constexpr Visual kErased = {32, 0};

Visual VisualOf(DisplayCell cell) {
  if (GlyphIsBlank(cell.code)) return {32, static_cast<std::uint8_t>(cell.attribute & 0x70)};
  return {cell.code, cell.attribute};
}

// The SGR state: foreground 30-37, 90-97 or 39; blink; background 40-47 or 49.
struct Pen {
  int foreground;
  bool blink;
  int background;
  bool operator==(const Pen&) const = default;
};
constexpr Pen kDefaultPen = {39, false, 49};

// PC colour index to ANSI: bits 0 and 2 swap (PC 1 is blue, ANSI 1 is red).
constexpr int AnsiColour(int pc) {
  return (pc & 2) | ((pc & 1) << 2) | ((pc & 4) >> 2);
}

// Background 0 is the terminal's own, so that erasing gives the right blanks.
int BackgroundFor(Visual visual) {
  const int background = (visual.attribute >> 4) & 7;
  return background == 0 ? 49 : 40 + AnsiColour(background);
}

Pen PenFor(Visual visual, Pen current) {
  if (visual.code == 32) return {current.foreground, current.blink, BackgroundFor(visual)};
  const int foreground = visual.attribute & 15;
  return {(foreground >= 8 ? 90 : 30) + AnsiColour(foreground & 7), (visual.attribute & 128) != 0,
          BackgroundFor(visual)};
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
  bool region;  // terminal rows 1 to model_rows - 1 form the scroll region
  int top;      // the model row on terminal row 1
};

using Row = std::array<Visual, kDisplayMaxColumns + 1>;  // columns 1 to visible_columns

struct RendererState {
  RendererTerminal terminal = {25, 80, false, false};
  bool redraw = true;
  bool drawn = false;
  Geometry geometry = {};
  std::array<Row, kDisplayMaxRows + 1> shown = {};  // rows 1 to visible_rows
  int scrolls = 0;
  bool bell = false;
  Cursor cursor = {1, 1, false};
  Pen pen = kDefaultPen;
  bool cursor_state_known = false;
  bool cursor_visible = false;
  CursorShape cursor_shape = CursorShape::Normal;
};
RendererState renderer;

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

// A line feed only moves down: never on the bottom of the scroll region, where it
// would scroll. (Moves never go below the terminal's last row.)
bool LineFeedMovesDown(int row, const Geometry& geometry) {
  return !(geometry.region && row == geometry.model_rows - 1);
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
    std::string horizontal;
    AppendCsi(horizontal, column, 'G');
    consider(horizontal);
    if (!from.pending && column < from.column) {
      const int distance = from.column - column;
      if (distance <= 4) consider(std::string(static_cast<std::size_t>(distance), '\b'));
      std::string back;
      AppendCsi(back, distance, 'D');
      consider(back);
    }
    if (!from.pending && column > from.column) {
      std::string forward;
      AppendCsi(forward, column - from.column, 'C');
      consider(forward);
    }
  } else {
    if (row == from.row + 1 && column == 1 && LineFeedMovesDown(from.row, geometry)) {
      consider("\r\n");
    }
    if (!from.pending && column == from.column) {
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
  if (from.background != to.background) add(to.background);
  changes += 'm';
  std::string reset = "\x1b[0";
  if (to.foreground != kDefaultPen.foreground) reset += ';' + std::to_string(to.foreground);
  if (to.blink) reset += ";5";
  if (to.background != kDefaultPen.background) reset += ';' + std::to_string(to.background);
  reset += 'm';
  return reset.size() < changes.size() ? reset : changes;
}

void SetPen(Writer& writer, Pen pen) {
  writer.out += PenSequence(writer.pen, pen);
  writer.pen = pen;
}

// Erasing, inserting and scrolling fill with the current background on most terminals.
void SetErasingPen(Writer& writer) {
  SetPen(writer, {writer.pen.foreground, writer.pen.blink, kDefaultPen.background});
}

void WriteCell(Writer& writer, Row& shown, int column, Visual visual, const Geometry& geometry) {
  SetPen(writer, PenFor(visual, writer.pen));
  writer.out += GlyphBytes(visual.code, renderer.terminal.utf8);
  shown[static_cast<std::size_t>(column)] = visual;
  if (writer.cursor.column >= geometry.terminal_columns) {
    writer.cursor.pending = true;
  } else {
    ++writer.cursor.column;
  }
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

// Writes the cells that differ, moving or rewriting equal cells between them,
// whichever is shorter; with erase_tail the row's blank end is erased in one go.
void WriteRowDifferences(Writer& writer, Row& shown, const Row& target, int row, bool erase_tail,
                         const Geometry& geometry) {
  const int columns = geometry.visible_columns;
  int last_text = 0;
  for (int column = 1; column <= columns; ++column) {
    if (target[static_cast<std::size_t>(column)] != kErased) last_text = column;
  }
  const int limit = erase_tail ? last_text : columns;
  for (int column = 1; column <= limit; ++column) {
    if (shown[static_cast<std::size_t>(column)] == target[static_cast<std::size_t>(column)]) {
      continue;
    }
    GoTo(writer, shown, target, row, column, geometry);
    WriteCell(writer, shown, column, target[static_cast<std::size_t>(column)], geometry);
  }
  if (!erase_tail) return;
  bool tail_differs = false;
  for (int column = last_text + 1; column <= columns; ++column) {
    tail_differs = tail_differs || shown[static_cast<std::size_t>(column)] != kErased;
  }
  if (!tail_differs) return;
  MoveTo(writer, row, last_text + 1, geometry);
  SetErasingPen(writer);
  writer.out += "\x1b[K";
  for (int column = last_text + 1; column <= columns; ++column) {
    shown[static_cast<std::size_t>(column)] = kErased;
  }
}

enum class Shift { None, Insert, Delete };

struct RowPlan {
  Writer writer;
  Row shown;
};

RowPlan PlanRow(const Writer& start, const Row& shown, const Row& target, int row, Shift shift,
                int at, int count, bool erase_tail, const Geometry& geometry) {
  RowPlan plan = {{{}, start.cursor, start.pen}, shown};
  const int columns = geometry.visible_columns;
  Row& cells = plan.shown;
  if (shift != Shift::None) {
    MoveTo(plan.writer, row, at, geometry);
    SetErasingPen(plan.writer);
    AppendCsi(plan.writer.out, count, shift == Shift::Insert ? '@' : 'P');
    if (shift == Shift::Insert) {
      for (int column = columns; column >= at + count; --column) {
        cells[static_cast<std::size_t>(column)] = cells[static_cast<std::size_t>(column - count)];
      }
      for (int column = at; column < at + count; ++column) {
        cells[static_cast<std::size_t>(column)] = kErased;
      }
    } else {
      for (int column = at; column <= columns - count; ++column) {
        cells[static_cast<std::size_t>(column)] = cells[static_cast<std::size_t>(column + count)];
      }
      for (int column = columns - count + 1; column <= columns; ++column) {
        cells[static_cast<std::size_t>(column)] = kErased;
      }
    }
  }
  WriteRowDifferences(plan.writer, cells, target, row, erase_tail, geometry);
  return plan;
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
// move to where the cursor will finally stand is counted too.
void DrawRow(Writer& writer, const Row& target, int row, const Cursor& final_cursor,
             const Geometry& geometry) {
  Row& shown = renderer.shown[static_cast<std::size_t>(row)];
  const int columns = geometry.visible_columns;
  int first = 1;
  while (first <= columns &&
         shown[static_cast<std::size_t>(first)] == target[static_cast<std::size_t>(first)]) {
    ++first;
  }
  if (first > columns) return;
  RowPlan best = PlanRow(writer, shown, target, row, Shift::None, 0, 0, false, geometry);
  const auto cost = [&](const RowPlan& plan) {
    return plan.writer.out.size() +
           MoveSequence(plan.writer.cursor, final_cursor.row, final_cursor.column, geometry).size();
  };
  const auto consider = [&](Shift shift, int count) {
    for (const bool erase_tail : {false, true}) {
      if (shift == Shift::None && !erase_tail) continue;
      RowPlan plan = PlanRow(writer, shown, target, row, shift, first, count, erase_tail, geometry);
      if (cost(plan) < cost(best)) best = std::move(plan);
    }
  };
  consider(Shift::None, 0);
  const Visual first_shown = shown[static_cast<std::size_t>(first)];
  const Visual first_target = target[static_cast<std::size_t>(first)];
  for (int count = 1; first + count <= columns; ++count) {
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

Row TargetRow(const DisplayMemory& display, int model_row, const Geometry& geometry) {
  Row row;
  row.fill(kErased);
  for (int column = 1; column <= geometry.visible_columns; ++column) {
    row[static_cast<std::size_t>(column)] = VisualOf(display.cells[model_row - 1][column - 1]);
  }
  return row;
}

bool RowErased(const Row& row, const Geometry& geometry) {
  for (int column = 1; column <= geometry.visible_columns; ++column) {
    if (row[static_cast<std::size_t>(column)] != kErased) return false;
  }
  return true;
}

Geometry GeometryFor(const DisplayMemory& display) {
  Geometry geometry = {};
  geometry.model_rows = display.rows;
  geometry.terminal_rows = renderer.terminal.rows > 0 ? renderer.terminal.rows : display.rows;
  geometry.terminal_columns =
      renderer.terminal.columns > 0 ? renderer.terminal.columns : display.columns;
  geometry.visible_rows = std::min(display.rows, geometry.terminal_rows);
  geometry.visible_columns = std::min(display.columns, geometry.terminal_columns);
  geometry.region = geometry.terminal_rows >= display.rows && display.rows >= 3;
  // A short terminal shows the rows around the cursor; the window moves only as needed.
  int top = renderer.redraw ? 1 : renderer.geometry.top;
  const int last_top = display.rows - geometry.visible_rows + 1;
  top = std::clamp(top, 1, last_top);
  if (display.cursor_row < top) top = display.cursor_row;
  if (display.cursor_row > top + geometry.visible_rows - 1) {
    top = display.cursor_row - geometry.visible_rows + 1;
  }
  geometry.top = std::clamp(top, 1, last_top);
  return geometry;
}

void Redraw(Writer& writer, const Geometry& geometry) {
  writer.out += "\x1b[0m";
  if (geometry.region) {
    writer.out += "\x1b[1;";
    AppendNumber(writer.out, geometry.model_rows - 1);
    writer.out += 'r';
  } else {
    writer.out += "\x1b[r";
  }
  writer.out += "\x1b[2J";
  writer.cursor = {1, 1, false};
  writer.pen = kDefaultPen;
  for (Row& row : renderer.shown) row.fill(kErased);
  renderer.cursor_state_known = false;
  renderer.scrolls = 0;
}

// A scroll of the text area is sent as a scroll of the scroll region, when that leaves
// more rows right than drawing them in place would.
void ScrollTextArea(Writer& writer, const DisplayMemory& display, const Geometry& geometry) {
  const int text_rows = geometry.model_rows - 1;
  const int count = std::min(renderer.scrolls, text_rows);
  renderer.scrolls = 0;
  if (count == 0 || !geometry.region) return;
  int kept_by_scrolling = 0;
  int kept_in_place = 0;
  for (int row = 1; row <= text_rows; ++row) {
    const Row target = TargetRow(display, row, geometry);
    if (RowErased(target, geometry)) continue;
    if (row + count <= text_rows &&
        renderer.shown[static_cast<std::size_t>(row + count)] == target) {
      ++kept_by_scrolling;
    }
    if (renderer.shown[static_cast<std::size_t>(row)] == target) ++kept_in_place;
  }
  if (kept_by_scrolling <= kept_in_place) return;
  // Column 1 first: a line feed then lands in the same place whether or not the
  // terminal adds a carriage return to it.
  MoveTo(writer, text_rows, 1, geometry);
  SetErasingPen(writer);
  if (count > 4 && !renderer.terminal.linux_console) {
    AppendCsi(writer.out, count, 'S');
  } else {
    writer.out += std::string(static_cast<std::size_t>(count), '\n');
  }
  for (int row = 1; row <= text_rows; ++row) {
    Row& shown = renderer.shown[static_cast<std::size_t>(row)];
    if (row + count <= text_rows) {
      shown = renderer.shown[static_cast<std::size_t>(row + count)];
    } else {
      shown.fill(kErased);
    }
  }
}

// Rows that are to be wholly blank down to the bottom are erased in one go.
void EraseBelow(Writer& writer, const DisplayMemory& display, const Geometry& geometry) {
  int first_blank = geometry.visible_rows + 1;
  while (first_blank > 1 &&
         RowErased(TargetRow(display, geometry.top + first_blank - 2, geometry), geometry)) {
    --first_blank;
  }
  int rows_to_erase = 0;
  for (int row = first_blank; row <= geometry.visible_rows; ++row) {
    if (!RowErased(renderer.shown[static_cast<std::size_t>(row)], geometry)) ++rows_to_erase;
  }
  if (rows_to_erase < 2) return;
  MoveTo(writer, first_blank, 1, geometry);
  SetErasingPen(writer);
  writer.out += "\x1b[J";
  for (int row = first_blank; row <= geometry.visible_rows; ++row) {
    renderer.shown[static_cast<std::size_t>(row)].fill(kErased);
  }
}

Cursor FinalCursor(const DisplayMemory& display, const Geometry& geometry) {
  const int column = std::min({display.cursor_column, display.columns, geometry.visible_columns});
  return {display.cursor_row - geometry.top + 1, column, false};
}

void AppendShape(std::string& out, CursorShape shape) {
  if (renderer.terminal.linux_console) {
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
  if (!renderer.cursor_state_known || renderer.cursor_shape != display.cursor_shape) {
    AppendShape(writer.out, display.cursor_shape);
  }
  if (!renderer.cursor_state_known || !renderer.cursor_visible) writer.out += "\x1b[?25h";
  renderer.cursor_state_known = true;
  renderer.cursor_visible = true;
  renderer.cursor_shape = display.cursor_shape;
}

}  // namespace

void ResetRenderer(RendererTerminal terminal) {
  renderer.terminal = terminal;
  renderer.redraw = true;
  renderer.scrolls = 0;
}

void NoteTextAreaScrolled() {
  ++renderer.scrolls;
}

void NoteBell() {
  renderer.bell = true;
}

void RenderDisplay(const DisplayMemory& display, std::string& out) {
  const Geometry geometry = GeometryFor(display);
  Writer writer = {{}, renderer.cursor, renderer.pen};
  if (renderer.redraw) Redraw(writer, geometry);
  // Hidden before drawing, shown after it: the cursor does not run across the screen.
  if (!display.cursor_shown && (!renderer.cursor_state_known || renderer.cursor_visible)) {
    writer.out += "\x1b[?25l";
    renderer.cursor_state_known = true;
    renderer.cursor_visible = false;
  }
  renderer.geometry = geometry;
  renderer.redraw = false;
  ScrollTextArea(writer, display, geometry);
  EraseBelow(writer, display, geometry);
  const Cursor final_cursor = FinalCursor(display, geometry);
  for (int row = 1; row <= geometry.visible_rows; ++row) {
    DrawRow(writer, TargetRow(display, geometry.top + row - 1, geometry), row, final_cursor,
            geometry);
  }
  PlaceCursor(writer, display, final_cursor, geometry);
  if (renderer.bell) writer.out += '\a';
  renderer.bell = false;
  renderer.cursor = writer.cursor;
  renderer.pen = writer.pen;
  renderer.drawn = true;
  out += writer.out;
}

void RenderRestore(const DisplayMemory& display, std::string& out) {
  if (!renderer.drawn) return;
  const Geometry& geometry = renderer.geometry;
  const Cursor cursor = FinalCursor(display, geometry);
  // CAN first: it ends a control sequence that a signal may have cut short.
  out += "\x18\x1b[0m\x1b[r\x1b[";
  AppendNumber(out, std::clamp(cursor.row, 1, geometry.visible_rows));
  out += ';';
  AppendNumber(out, cursor.column);
  out += 'H';
  if (display.cursor_column > 1) out += "\r\n";
  out += renderer.terminal.linux_console ? "\x1b[?0c" : "\x1b[0 q";
  out += "\x1b[?25h";
}
