// What the page's terminal understands: xterm's forms, and its characters are always
// UTF-8. There is no terminfo entry to read in the page.
#include "vt/terminal_capabilities.hpp"

const TerminalCapabilities& CurrentTerminalCapabilities() {
  static const TerminalCapabilities page = XtermCapabilities();
  return page;
}

bool TerminalUsesUtf8() {
  return true;
}
