// Turns the display memory into terminal bytes. It keeps a copy of what the terminal
// shows and sends only what differs: cursor moves, glyphs, colour changes, shifts of
// a row's tail, scrolls of the text area. No byte of the cells is ever sent raw.
#pragma once

#include <string>

#include "display/video.hpp"
#include "vt/terminal_capabilities.hpp"
#include "vt/terminal_query.hpp"

struct RendererTerminal {
  int rows;
  int columns;
  bool utf8;  // the locale's codeset is UTF-8
  TerminalCapabilities capabilities;
};

// Forgets what the terminal shows: the next render clears it and draws everything.
void ResetRenderer(const RendererTerminal& terminal);
// Appends the bytes that make the terminal show the display memory, with a bell for
// each it rang since the last render.
void RenderDisplay(const DisplayMemory& display, std::string& out);
// What the terminal reported of its cursor at start: a shape reported means it takes
// the shapes; the shape and the colour it reported come back at the end.
void NoteTerminalAnswers(const TerminalAnswers& answers);
// The bytes that give the terminal back: colours, scroll region, keypad mode, cursor
// shape, colour and visibility, the dialogue's rows left as text in the terminal's own
// colours, and the cursor on the dialogue's last line (on a fresh line when the
// dialogue left it inside one), from there down the terminal's own colours. Empty while
// nothing has been drawn; never longer than kTerminalRestoreCapacity.
void RenderRestore(const DisplayMemory& display, std::string& out);
