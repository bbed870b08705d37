// What a system whose terminal speaks VT sequences gives the VT screen: the terminal
// held for a draw, the bytes written to it, and the bytes that give it back. POSIX and
// the page implement it; the terminal's forms come from vt/terminal_capabilities.hpp.
#pragma once

#include <cstddef>
#include <string_view>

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

// What RestoreTerminal sends; the VT screen keeps it current after every flush. The
// dialogue's rows are in it: every glyph of the largest screen, in UTF-8, fits.
inline constexpr std::size_t kTerminalRestoreCapacity = 16384;
void SetTerminalRestoreBytes(std::string_view bytes);
