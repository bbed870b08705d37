// The terminals whose entries say less than they do: urxvt, mlterm and kitty obey the
// cursor shapes without listing Ss, st and mlterm take the cursor colour without Cs and
// Cr. Each is recognised by its TERM or by the variable it sets for programs to find it.
#include <cstdlib>
#include <string_view>

#include "vt/terminal_capabilities.hpp"

namespace {

struct TerminalKind {
  std::string_view term;  // TERM is this name or begins with it and a hyphen; empty: none
  const char* variable;   // set by the emulator in the shells it starts; nullptr: none
  bool cursor_shapes;
  bool cursor_colour;
};

// urxvt and kitty draw their cursor in reverse of the cell under it already, so their
// theme's cursor colour never hides it.
constexpr TerminalKind kKinds[] = {
    {"rxvt-unicode", nullptr, true, false},
    {"mlterm", "MLTERM", true, true},
    {"xterm-kitty", "KITTY_WINDOW_ID", true, false},
    {"st", nullptr, true, true},
    {"", "VTE_VERSION", true, true},
    {"alacritty", "ALACRITTY_WINDOW_ID", true, true},
};

// The shape a terminal that lists no Se starts with, as xterm's Se gives it.
constexpr std::string_view kSteadyBlock = "\x1b[2 q";

bool NamedSo(std::string_view term, std::string_view name) {
  if (name.empty() || !term.starts_with(name)) return false;
  return term.size() == name.size() || term[name.size()] == '-';
}

// Variables that a terminal outside it set: a multiplexer's shells inherit them.
bool InsideMultiplexer(std::string_view term) {
  return term.starts_with("screen") || term.starts_with("tmux") || std::getenv("TMUX") != nullptr ||
         std::getenv("STY") != nullptr;
}

}  // namespace

void AddTerminalKindForms(TerminalCapabilities& found, const char* term) {
  if (!found.place_cursor) return;
  const std::string_view name = term != nullptr ? term : "";
  const bool variables_count = !InsideMultiplexer(name);
  for (const TerminalKind& kind : kKinds) {
    const bool by_variable =
        variables_count && kind.variable != nullptr && std::getenv(kind.variable) != nullptr;
    if (!NamedSo(name, kind.term) && !by_variable) continue;
    found.cursor_shapes = found.cursor_shapes || kind.cursor_shapes;
    found.cursor_colour = found.cursor_colour || kind.cursor_colour;
  }
  if (found.cursor_shapes && found.cursor_reset.empty()) found.cursor_reset = kSteadyBlock;
}
