// The controlling terminal: opened once if there is one, raw mode for the run when
// keys come from it, and everything given back on every way out.
#pragma once

#include <string_view>

bool TerminalPresent();
int TerminalDescriptor();  // -1 without a terminal

struct TerminalSize {
  int rows;
  int columns;  // both 0 without a terminal or when it reports no size
};
TerminalSize GetTerminalSize();

// All of the bytes, in one write where the terminal takes them; a terminal that has
// gone away is not an error.
void WriteTerminal(std::string_view bytes);

// Nested: the terminal is raw from the first EnterRawMode until the matching last
// LeaveRawMode.
void EnterRawMode();
void LeaveRawMode();
// Gives back termios, cursor shape and visibility, colours and scroll region.
// Async-signal-safe: the signal handlers call it.
void RestoreTerminal();
// What RestoreTerminal sends; the renderer keeps it current after every flush.
void SetTerminalRestoreBytes(std::string_view bytes);

// Signals (a resize, a continue after a stop) only note an event here, async-signal-
// safely; the descriptor becomes readable, and whoever waits for a key serves it
// outside the handler: raw mode again if it was on, the new size, a full redraw.
void NoteTerminalEvent();
int TerminalEventDescriptor();
void ServeTerminalEvents();
