// A small strict terminal for the tests: it understands exactly the sequences a
// renderer for an xterm-like terminal may send, and records anything else as an error,
// including moves whose effect differs between terminals while a wrap is pending.
// Erasing fills with the current background only where background_erase says so.
//
// Its divisions, in order: the cells and the terminal's state; the inner workings
// (emulator_detail: blanks, scrolling, printing, SGR, control strings, the CSI finals,
// the control bytes); MakeEmulator, Feed and EmulatedRowText.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// Feed takes the bytes one by one through a small state machine held in Emulator, so a sequence
// may be split between calls. Finished characters go to Print, control bytes to Control, CSI
// sequences through Csi to CsiFinal, and OSC or DCS strings to ControlString; these change the
// cells, cursor, pen and counters. Whatever they refuse is added to errors, and handling goes on,
// so a test reads errors as well as the cells. An Emulator has to come from MakeEmulator, which
// lays out the cells, before it is fed; EmulatedRowText then reads a row back as UTF-8.
struct EmulatedCell {
  char32_t glyph = U' ';
  // Colours are kept as their SGR codes; 39 and 49 are the defaults, so a fresh cell has the same
  // colours as a space printed after SGR 0.
  int foreground = 39;
  bool blink = false;
  int background = 49;
  bool underline = false;  // SGR 4, as a drawn cursor's line
  bool reverse = false;    // SGR 7, as a drawn cursor's block
};

struct Emulator {
  int rows = 25;
  int columns = 80;
  bool background_erase = true;
  // The final bytes of the CSI sequences this terminal lacks: receiving one is an error
  // (J only as erasing below: a terminal that is drawn on can always clear with CSI 2 J).
  std::string lacking;
  // Empty until MakeEmulator fills it. Each row has to stay exactly columns long, because printing
  // and erasing index it without a check.
  std::vector<std::vector<EmulatedCell>> cells;  // [row - 1][column - 1]
  int row = 1;
  int column = 1;
  // Set when a character fills the last column: the cursor stays on that column, and the wrap is
  // due only at the next character.
  bool pending = false;
  int region_top = 1;
  int region_bottom = 25;
  // The attributes the next character takes; its own glyph stays a space and is replaced in the
  // copy that Print stores.
  EmulatedCell pen;
  bool cursor_visible = true;
  int cursor_style = 0;  // DECSCUSR
  int linux_cursor = 0;  // CSI ? n c
  int bells = 0;
  bool cursor_keys_application = false;  // CSI ? 1 h
  bool keypad_application = false;       // ESC =
  char32_t last_glyph = 0;               // for CSI n b
  std::string cursor_colour;             // set by OSC 12; empty: the terminal's own
  int shape_questions = 0;               // DCS $ q SP q ST: the cursor shape asked for
  int colour_questions = 0;              // OSC 12 ; ? ST: the cursor colour asked for
  int attribute_requests = 0;            // CSI c
  std::string errors;
  // Parser state.
  int state = 0;         // 0 ground, 1 after ESC, 2 in CSI, 3 in OSC, 4 in DCS, 5 ESC in a string
  int string_state = 0;  // OSC or DCS, while state is 5
  // Holds the number text of a CSI sequence or the whole text of an OSC or DCS string; it is
  // cleared when either begins.
  std::string parameters;
  std::string intermediates;
  char32_t utf8_point = 0;
  int utf8_left = 0;
};

namespace emulator_detail {

// The length is tested before adding, so the last message is kept whole and may carry the text
// past 400; later ones are dropped. The earliest errors, usually the cause of the rest, are the
// ones that survive.
inline void Error(Emulator& terminal, const std::string& what) {
  if (terminal.errors.size() < 400) terminal.errors += what + "; ";
}

// Terminals differ in what an underline or reverse pen leaves in erased cells.
inline EmulatedCell Blank(Emulator& terminal) {
  if (terminal.pen.underline || terminal.pen.reverse) Error(terminal, "erased with SGR 4 or 7");
  EmulatedCell cell;
  // Only the background can come from the pen; glyph, foreground and blink go back to their
  // defaults.
  if (terminal.background_erase) cell.background = terminal.pen.background;
  return cell;
}

// Moves lines within the region only, and leaves the cursor where it is. With a region of 3 to 6,
// one step copies rows 4, 5 and 6 into 3, 4 and 5, then blanks row 6.
inline void ScrollUp(Emulator& terminal, int count) {
  for (int step = 0; step < count; ++step) {
    for (int row = terminal.region_top; row < terminal.region_bottom; ++row) {
      terminal.cells[row - 1] = terminal.cells[row];
    }
    terminal.cells[terminal.region_bottom - 1].assign(terminal.columns, Blank(terminal));
  }
}

// Keeps the column, so a new line at the left edge needs a carriage return too. Scrolling happens
// only on the region's bottom row; below the region the cursor just moves down until the last row,
// where a further line feed is an error.
inline void LineFeed(Emulator& terminal) {
  terminal.pending = false;
  if (terminal.row == terminal.region_bottom) {
    ScrollUp(terminal, 1);
  } else if (terminal.row < terminal.rows) {
    ++terminal.row;
  } else {
    Error(terminal, "line feed on the last row outside the region");
  }
}

inline void Print(Emulator& terminal, char32_t glyph) {
  // A renderer is expected to move the cursor explicitly after filling a row. The wrap is still
  // carried out after the error, so the following cells land where an autowrapping terminal would
  // put them.
  if (terminal.pending) {
    Error(terminal, "character written while a wrap is pending");
    terminal.column = 1;
    LineFeed(terminal);
  }
  EmulatedCell cell = terminal.pen;
  cell.glyph = glyph;
  terminal.cells[terminal.row - 1][terminal.column - 1] = cell;
  terminal.last_glyph = glyph;
  // On an 80-column row, the character in column 80 leaves column at 80 with pending set, so
  // column never goes beyond the row.
  if (terminal.column == terminal.columns) {
    terminal.pending = true;
  } else {
    ++terminal.column;
  }
}

// Returns at least one number, so callers may read the first without a check. An empty part counts
// as 0: "" gives {0}, "5;" gives {5, 0} and ";7" gives {0, 7}.
inline std::vector<int> Numbers(const std::string& parameters) {
  std::vector<int> numbers;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = parameters.find(';', start);
    const std::string part = parameters.substr(start, end - start);
    numbers.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return numbers;
}

// Only reports; the caller still makes its move or edit.
inline void RelativeMoveCheck(Emulator& terminal, char final_byte) {
  if (terminal.pending) Error(terminal, std::string("relative move while pending: ") + final_byte);
}

// Takes each number by itself, so the multi-part colour forms are not understood: 38;5;1 is an
// error for 38, then turns blink on for 5, then is an error for 1. An empty SGR arrives as {0} and
// resets the pen.
inline void Sgr(Emulator& terminal, const std::vector<int>& numbers) {
  for (const int number : numbers) {
    if (number == 0) {
      terminal.pen = EmulatedCell{};
    } else if ((number >= 30 && number <= 37) || (number >= 90 && number <= 97) || number == 39) {
      terminal.pen.foreground = number;
    } else if ((number >= 40 && number <= 47) || number == 49) {
      terminal.pen.background = number;
    } else if (number == 5) {
      terminal.pen.blink = true;
    } else if (number == 25) {
      terminal.pen.blink = false;
    } else if (number == 4 || number == 24) {
      terminal.pen.underline = number == 4;
    } else if (number == 7 || number == 27) {
      terminal.pen.reverse = number == 7;
    } else {
      Error(terminal, "SGR " + std::to_string(number));
    }
  }
}

inline void CsiFinal(Emulator& terminal, char final_byte);

// A whole OSC or DCS string, its text in parameters.
inline void ControlString(Emulator& terminal, int kind) {
  // The question "12;?" has to be tested before the "12;" prefix, or it would be stored as a
  // colour named "?".
  const std::string& text = terminal.parameters;
  if (kind == 3 && text == "12;?") {
    ++terminal.colour_questions;
  } else if (kind == 3 && text.starts_with("12;")) {
    terminal.cursor_colour = text.substr(3);
  } else if (kind == 3 && (text == "112" || text == "104;256")) {  // st's cursor is entry 256
    terminal.cursor_colour.clear();
  } else if (kind == 4 && text == "$q q") {
    ++terminal.shape_questions;
  } else {
    Error(terminal, (kind == 3 ? "OSC " : "DCS ") + text);
  }
}

// A repeat counts only straight after a character.
inline void Csi(Emulator& terminal, char final_byte) {
  // The glyph is cleared after the call because a repeat needs it during the call. Print sets it
  // again for each copy, so one repeat may directly follow another.
  CsiFinal(terminal, final_byte);
  if (final_byte != 'b') terminal.last_glyph = 0;
}

// The order of the tests matters: the attribute request, private modes and sequences with
// intermediates are settled before lacking is consulted, so lacking affects only plain sequences.
inline void CsiFinal(Emulator& terminal, char final_byte) {
  const bool private_mode = !terminal.parameters.empty() && terminal.parameters[0] == '?';
  const std::string parameters = private_mode ? terminal.parameters.substr(1) : terminal.parameters;
  const std::vector<int> numbers = Numbers(parameters);
  const int first = numbers[0];
  // A missing or zero parameter means 1 for moves, edits and repeats, while erasing and SGR read
  // first or numbers, where 0 has its own meaning.
  const int count = std::max(first, 1);
  const std::string sequence = terminal.parameters + terminal.intermediates + final_byte;
  if (final_byte == 'c' && terminal.parameters.empty() && terminal.intermediates.empty()) {
    ++terminal.attribute_requests;
    return;
  }
  if (private_mode) {
    if (final_byte == 'h' && first == 25) {
      terminal.cursor_visible = true;
    } else if (final_byte == 'l' && first == 25) {
      terminal.cursor_visible = false;
    } else if (first == 1 && (final_byte == 'h' || final_byte == 'l')) {
      terminal.cursor_keys_application = final_byte == 'h';
    } else if (final_byte == 'c') {
      terminal.linux_cursor = first;
    } else {
      Error(terminal, "CSI " + sequence);
    }
    return;
  }
  if (terminal.intermediates == " " && final_byte == 'q') {
    terminal.cursor_style = first;
    return;
  }
  if (!terminal.intermediates.empty()) {
    Error(terminal, "CSI " + sequence);
    return;
  }
  // With J listed as lacking, CSI J is refused but CSI 2 J still clears the screen.
  if (terminal.lacking.find(final_byte) != std::string::npos &&
      !(final_byte == 'J' && first == 2)) {
    Error(terminal, "lacks CSI " + sequence);
    return;
  }
  switch (final_byte) {
    case 'H':
      terminal.row = std::clamp(count, 1, terminal.rows);
      // A lone H goes to row 1, column 1. Values past the edge are held to it: on 25 by 80, 99;99
      // lands on row 25, column 80.
      terminal.column =
          std::clamp(numbers.size() > 1 ? std::max(numbers[1], 1) : 1, 1, terminal.columns);
      terminal.pending = false;
      return;
    case 'G':
      terminal.column = std::clamp(count, 1, terminal.columns);
      terminal.pending = false;
      return;
    // The row is absolute, but the column is kept, and that column is in doubt while a wrap is
    // pending; hence the check that H and G do not need.
    case 'd':
      RelativeMoveCheck(terminal, final_byte);
      terminal.row = std::clamp(count, 1, terminal.rows);
      terminal.pending = false;
      return;
    case 'C':
      RelativeMoveCheck(terminal, final_byte);
      terminal.column = std::min(terminal.column + count, terminal.columns);
      return;
    case 'D':
      RelativeMoveCheck(terminal, final_byte);
      terminal.column = std::max(terminal.column - count, 1);
      return;
    // Each step inserts a blank at the cursor and drops the last cell, so the row keeps its length
    // and text pushed past the right edge is lost.
    case '@': {
      RelativeMoveCheck(terminal, final_byte);
      auto& line = terminal.cells[terminal.row - 1];
      for (int step = 0; step < count; ++step) {
        line.insert(line.begin() + (terminal.column - 1), Blank(terminal));
        line.pop_back();
      }
      return;
    }
    // The reverse of '@': cells right of the cursor close up, and blanks enter at the right edge.
    case 'P': {
      RelativeMoveCheck(terminal, final_byte);
      auto& line = terminal.cells[terminal.row - 1];
      for (int step = 0; step < count; ++step) {
        line.erase(line.begin() + (terminal.column - 1));
        line.push_back(Blank(terminal));
      }
      return;
    }
    // Blanks cells in place without shifting the rest or moving the cursor; the part of count
    // beyond the right edge is ignored.
    case 'X':
      RelativeMoveCheck(terminal, final_byte);
      for (int column = terminal.column; column < terminal.column + count; ++column) {
        if (column <= terminal.columns)
          terminal.cells[terminal.row - 1][column - 1] = Blank(terminal);
      }
      return;
    // Goes through Print, so repeated characters advance the cursor and meet the same wrap rule as
    // ones sent singly: from column 78 of 80, a repeat of 3 fills the row and leaves a wrap
    // pending.
    case 'b':
      if (terminal.last_glyph == 0) Error(terminal, "repeat without a character");
      for (int step = 0; step < count; ++step) Print(terminal, terminal.last_glyph);
      return;
    case 'K':
      if (first != 0) Error(terminal, "EL " + std::to_string(first));
      for (int column = terminal.column; column <= terminal.columns; ++column) {
        terminal.cells[terminal.row - 1][column - 1] = Blank(terminal);
      }
      return;
    // Form 0 erases from the cursor to the end of the screen, form 2 the whole screen; neither
    // moves the cursor.
    case 'J':
      if (first == 0) {
        for (int column = terminal.column; column <= terminal.columns; ++column) {
          terminal.cells[terminal.row - 1][column - 1] = Blank(terminal);
        }
        for (int row = terminal.row + 1; row <= terminal.rows; ++row) {
          terminal.cells[row - 1].assign(terminal.columns, Blank(terminal));
        }
      } else if (first == 2) {
        for (auto& line : terminal.cells) line.assign(terminal.columns, Blank(terminal));
      } else {
        Error(terminal, "ED " + std::to_string(first));
      }
      return;
    // Without numbers the region becomes the whole screen. Setting it also sends the cursor to row
    // 1, column 1, so a renderer has to place the cursor again afterwards.
    case 'r':
      terminal.region_top = std::max(first, 1);
      terminal.region_bottom = numbers.size() > 1 && numbers[1] > 0
                                   ? std::min(numbers[1], terminal.rows)
                                   : terminal.rows;
      terminal.row = 1;
      terminal.column = 1;
      terminal.pending = false;
      return;
    case 'S':
      ScrollUp(terminal, count);
      return;
    case 'm':
      Sgr(terminal, numbers);
      return;
    default:
      Error(terminal, "CSI " + sequence);
  }
}

// Any control byte, even a bell, ends the chance to repeat the last character.
inline void Control(Emulator& terminal, unsigned char byte) {
  terminal.last_glyph = 0;
  switch (byte) {
    case '\r':
      terminal.column = 1;
      terminal.pending = false;
      return;
    case '\n':
      LineFeed(terminal);
      return;
    case '\b':
      RelativeMoveCheck(terminal, 'b');
      if (terminal.column > 1) --terminal.column;
      return;
    case '\a':
      ++terminal.bells;
      return;
    // Does nothing on its own; inside a CSI sequence Feed handles this byte itself and abandons
    // the sequence.
    case 0x18:
      return;
    default:
      Error(terminal, "control byte " + std::to_string(byte));
  }
}

}  // namespace emulator_detail

inline Emulator MakeEmulator(int rows, int columns) {
  Emulator terminal;
  terminal.rows = rows;
  terminal.columns = columns;
  // The region's default bottom is 25, so it has to follow the real height, or line feeds would
  // scroll at the wrong row.
  terminal.region_bottom = rows;
  terminal.cells.assign(rows, std::vector<EmulatedCell>(columns));
  return terminal;
}

inline void Feed(Emulator& terminal, std::string_view bytes) {
  for (const char signed_byte : bytes) {
    const auto byte = static_cast<unsigned char>(signed_byte);
    // Strings come first because nearly every byte in them is text, control bytes included. ESC
    // may begin the closing ESC \, and a BEL closes an OSC but is plain text in a DCS.
    if (terminal.state == 3 || terminal.state == 4) {
      if (byte == 0x1b) {
        terminal.string_state = terminal.state;
        terminal.state = 5;
      } else if (byte == 0x07 && terminal.state == 3) {
        terminal.state = 0;
        emulator_detail::ControlString(terminal, 3);
      } else {
        terminal.parameters += static_cast<char>(byte);
      }
      continue;
    }
    // The kind of string was saved in string_state, since state itself was needed to remember the
    // ESC. Any byte but a backslash discards the string and is itself consumed.
    if (terminal.state == 5) {
      terminal.state = 0;
      if (byte == '\\') {
        emulator_detail::ControlString(terminal, terminal.string_state);
      } else {
        emulator_detail::Error(terminal, "string broken off");
      }
      continue;
    }
    if (terminal.state == 1) {
      if (byte == ']' || byte == 'P') {
        terminal.state = byte == ']' ? 3 : 4;
        terminal.parameters.clear();
        continue;
      }
      if (byte == '[') {
        terminal.state = 2;
        terminal.parameters.clear();
        terminal.intermediates.clear();
      } else if (byte == '=' || byte == '>') {
        terminal.keypad_application = byte == '=';
        terminal.state = 0;
      } else {
        emulator_detail::Error(terminal, "ESC " + std::string(1, static_cast<char>(byte)));
        terminal.state = 0;
      }
      continue;
    }
    if (terminal.state == 2) {
      if (byte == 0x18) {
        terminal.state = 0;
      } else if ((byte >= '0' && byte <= '9') || byte == ';' || byte == '?') {
        terminal.parameters += static_cast<char>(byte);
      } else if (byte >= 0x20 && byte <= 0x2f) {
        // Intermediates are kept apart from parameters so that the space in CSI 2 SP q can select
        // the cursor style rather than an unknown q.
        terminal.intermediates += static_cast<char>(byte);
      } else if (byte >= 0x40 && byte <= 0x7e) {
        terminal.state = 0;
        emulator_detail::Csi(terminal, static_cast<char>(byte));
      } else {
        emulator_detail::Error(terminal, "byte inside CSI " + std::to_string(byte));
        terminal.state = 0;
      }
      continue;
    }
    // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 0xE9, printed once no
    // bytes are left. A byte that does not continue the character is reported and dropped.
    if (terminal.utf8_left > 0) {
      if ((byte & 0xC0) != 0x80) {
        emulator_detail::Error(terminal, "broken UTF-8");
        terminal.utf8_left = 0;
        continue;
      }
      terminal.utf8_point = (terminal.utf8_point << 6) | (byte & 0x3F);
      if (--terminal.utf8_left == 0) emulator_detail::Print(terminal, terminal.utf8_point);
      continue;
    }
    if (byte == 0x1b) {
      terminal.state = 1;
    } else if (byte < 0x20) {
      emulator_detail::Control(terminal, byte);
    } else if (byte == 0x7f) {
      emulator_detail::Error(terminal, "DEL");
    } else if (byte < 0x80) {
      emulator_detail::Print(terminal, byte);
    } else if ((byte & 0xE0) == 0xC0) {
      terminal.utf8_point = byte & 0x1F;
      terminal.utf8_left = 1;
    } else if ((byte & 0xF0) == 0xE0) {
      terminal.utf8_point = byte & 0x0F;
      terminal.utf8_left = 2;
    } else {
      emulator_detail::Error(terminal, "unexpected byte " + std::to_string(byte));
    }
  }
}

// Row counts from 1, and trailing spaces are kept. Three bytes are enough, since Feed assembles
// characters only from two- and three-byte forms: U+2588 comes out as E2 96 88.
inline std::string EmulatedRowText(const Emulator& terminal, int row) {
  std::string text;
  for (const EmulatedCell& cell : terminal.cells[row - 1]) {
    const char32_t point = cell.glyph;
    if (point < 0x80) {
      text += static_cast<char>(point);
    } else if (point < 0x800) {
      text += static_cast<char>(0xC0 | (point >> 6));
      text += static_cast<char>(0x80 | (point & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | (point >> 12));
      text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (point & 0x3F));
    }
  }
  return text;
}
