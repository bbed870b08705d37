// The terminal of the run, found once from the standard streams: keys come from the
// terminal that standard input is, the screen goes to the terminal that standard output
// is (the other one when only one of them is a terminal). It is held only in the
// foreground, raw when keys come from it, and given back on every way out.
#pragma once

#include <string_view>

bool TerminalPresent();    // a terminal to draw on
int KeyboardDescriptor();  // where keys are read without blocking; -1 without a terminal

struct TerminalSize {
  int rows;
  int columns;  // both 0 without a terminal or when it reports no size
};
TerminalSize GetTerminalSize();

enum class TerminalHold {
  None,        // no terminal, or one that cannot be made raw: nothing is drawn on it
  Held,        // as it was at the last hold
  TakenAgain,  // first held, or had by someone else meanwhile: draw it afresh
};
// Before every draw and every key read. A background job first waits, stopped as the
// system stops one that touches its terminal, until it is in the foreground.
TerminalHold HoldTerminal();

// All of the bytes, in one write where the terminal takes them; a terminal that has
// gone away is not an error.
void WriteTerminal(std::string_view bytes);

// From now on the keys' terminal is raw whenever the run holds it; held at once.
void EnterRawMode();
// Gives back termios, cursor shape and visibility, colours and scroll region, for good
// or until the process goes on after a stop; the next hold then takes the terminal
// afresh. Async-signal-safe: the signal handlers call it.
void RestoreTerminal();
// What RestoreTerminal sends; the renderer keeps it current after every flush.
void SetTerminalRestoreBytes(std::string_view bytes);

// Signals (a resize, a continue) only note an event here, async-signal-safely; the
// descriptor becomes readable, and whoever waits for a key redraws once taken.
void NoteTerminalEvent();
void NoteTerminalContinued();
// A stop's handler goes on, continued or not stopped at all (an orphaned process group
// ignores the stop): the terminal given back for the stop is taken again.
void NoteTerminalStopEnded();
int TerminalEventDescriptor();
// Empties the descriptor; true when an event had been noted.
bool TakeTerminalEvents();
