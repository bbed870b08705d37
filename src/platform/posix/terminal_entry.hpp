// The capabilities of a terminal from the bytes of its compiled terminfo entry, as the
// entry of TERM is read: an entry that does not hold together is refused whole, and a
// refused entry gives xterm's forms, as no entry does.
#pragma once

#include <string>
#include <string_view>

#include "vt/terminal_capabilities.hpp"

TerminalCapabilities ReadTerminalEntry(std::string_view compiled);

// The compiled entry of the terminal named term, from the first of these that holds it:
// the folder TERMINFO names, ~/.terminfo, the folders of TERMINFO_DIRS, the system's.
// Empty where there is none, or where the file found cannot be read whole.
std::string FindTerminalEntry(const char* term);
