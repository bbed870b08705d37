// A small strict terminal for the tests: it understands exactly the sequences a
// renderer for an xterm-like terminal may send, and records anything else as an error,
// including moves whose effect differs between terminals while a wrap is pending.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct EmulatedCell {
  char32_t glyph = U' ';
  int foreground = 39;
  bool blink = false;
  int background = 49;
};

struct Emulator {
  int rows = 25;
  int columns = 80;
  std::vector<std::vector<EmulatedCell>> cells;  // [row - 1][column - 1]
  int row = 1;
  int column = 1;
  bool pending = false;
  int region_top = 1;
  int region_bottom = 25;
  EmulatedCell pen;
  bool cursor_visible = true;
  int cursor_style = 0;  // DECSCUSR
  int linux_cursor = 0;  // CSI ? n c
  int bells = 0;
  std::string errors;
  // Parser state.
  int state = 0;  // 0 ground, 1 after ESC, 2 in CSI
  std::string parameters;
  std::string intermediates;
  char32_t utf8_point = 0;
  int utf8_left = 0;
};

Emulator MakeEmulator(int rows, int columns);
void Feed(Emulator& terminal, std::string_view bytes);
// The glyphs of one row as UTF-8.
std::string EmulatedRowText(const Emulator& terminal, int row);
