// xterm's forms: what is sent to a terminal that no terminfo entry describes, and to
// the web page's terminal, which has none. Apart from the terminfo reading, so that a
// platform without the terminfo library has them too.
#include "vt/terminal_capabilities.hpp"

TerminalCapabilities XtermCapabilities() {
  TerminalCapabilities xterm = {};
  xterm.place_cursor = true;
  xterm.background_erase = true;
  xterm.colours = true;
  xterm.move_to_column = true;
  xterm.move_to_row = true;
  xterm.move_relative = true;
  xterm.scroll_region = true;
  xterm.erase_line = true;
  xterm.erase_below = true;
  xterm.insert_delete = true;
  xterm.erase_characters = true;
  xterm.repeat_character = false;  // not every terminal that claims to be xterm has it
  xterm.scroll_count = true;
  xterm.cursor_visibility = true;
  xterm.cursor_shapes = true;
  // No cursor colour: as with rep, not every terminal that claims to be xterm has it.
  xterm.keypad_on = "\x1b[?1h\x1b=";
  xterm.keypad_off = "\x1b[?1l\x1b>";
  return xterm;
}
