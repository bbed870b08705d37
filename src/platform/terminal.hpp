// The terminal of the run, which every system provides: its size, and its modes, taken
// for the run and given back on every way out.
// On a POSIX system it is found once from the standard streams and held only in the
// foreground; the page's terminal and the Windows console are the program's own.
#pragma once

struct TerminalSize {
  int rows;
  int columns;  // both 0 without a terminal or when it reports no size
};
TerminalSize GetTerminalSize();

// From now on the keys' terminal is raw whenever the run holds it; held at once.
void EnterRawMode();
// Gives back the terminal's modes, cursor shape and visibility, colours and scroll
// region, for good or until the process goes on after a stop; the next hold then takes
// the terminal afresh. Async-signal-safe: the signal handlers call it.
void RestoreTerminal();
