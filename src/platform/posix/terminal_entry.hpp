// The capabilities of a terminal from the bytes of its compiled terminfo entry, as the
// entry of TERM is read: an entry that does not hold together is refused whole, and a
// refused entry gives xterm's forms, as no entry does.
#pragma once

#include <string_view>

#include "vt/terminal_capabilities.hpp"

TerminalCapabilities ReadTerminalEntry(std::string_view compiled);
