// The terminals whose entries say less than they do: urxvt, mlterm and kitty obey the
// cursor shapes without listing Ss; st, mlterm and kitty take a cursor colour without
// Cs and Cr, st and mlterm each in its own form. Each is recognised by its TERM or by
// the variable it sets for programs to find it.
#include <string_view>

#include "platform/environment.hpp"
#include "vt/terminal_capabilities.hpp"

namespace {

// The cursor in the light grey of the PC's text, as it shows there on a black cell, and
// the terminal's own colour back. Ended by ST, not BEL: a terminal that takes the string
// for something else then rings no bell.
struct ColourForms {
  std::string_view set;
  std::string_view reset;
};
constexpr ColourForms kDynamicColour = {"\x1b]12;rgb:aa/aa/aa\x1b\\", "\x1b]112\x1b\\"};
// st has no OSC 112; its cursor is palette entry 256, which OSC 104 resets.
constexpr ColourForms kStColour = {kDynamicColour.set, "\x1b]104;256\x1b\\"};
// mlterm has no OSC 12; its own setting, emptied, gives back the cell's reverse.
constexpr ColourForms kMltermColour = {"\x1b]5379;cursor_bg_color=#aaaaaa\x1b\\",
                                       "\x1b]5379;cursor_bg_color=\x1b\\"};
constexpr ColourForms kNoColour = {};

struct TerminalKind {
  std::string_view term;  // TERM is this name or begins with it and a hyphen; empty: none
  const char* variable;   // set by the emulator in the shells it starts; nullptr: none
  bool cursor_shapes;
  ColourForms colour;
};

// urxvt draws its cursor in reverse of the cell under it unless the theme gives it a
// colour; its OSC 12 takes no ST and it has no OSC 112, so its colour is left alone.
constexpr TerminalKind kKinds[] = {
    {"rxvt-unicode", nullptr, true, kNoColour},
    {"mlterm", "MLTERM", true, kMltermColour},
    {"xterm-kitty", "KITTY_WINDOW_ID", true, kDynamicColour},
    {"st", nullptr, true, kStColour},
    {"", "VTE_VERSION", true, kDynamicColour},
    {"alacritty", "ALACRITTY_WINDOW_ID", true, kDynamicColour},
};

// The shape a terminal that lists no Se starts with, as xterm's Se gives it.
constexpr std::string_view kSteadyBlock = "\x1b[2 q";

bool NamedSo(std::string_view term, std::string_view name) {
  if (name.empty() || !term.starts_with(name)) return false;
  return term.size() == name.size() || term[name.size()] == '-';
}

// Variables that a terminal outside it set: a multiplexer's shells inherit them.
bool InsideMultiplexer(std::string_view term) {
  return term.starts_with("screen") || term.starts_with("tmux") ||
         EnvironmentValue("TMUX") != nullptr || EnvironmentValue("STY") != nullptr;
}

void SetColourForms(TerminalCapabilities& found, const ColourForms& forms) {
  found.cursor_colour_set = forms.set;
  found.cursor_colour_reset = forms.reset;
}

}  // namespace

void SetDynamicCursorColour(TerminalCapabilities& found) {
  SetColourForms(found, kDynamicColour);
}

void AddTerminalKindForms(TerminalCapabilities& found, const char* term) {
  if (!found.place_cursor) return;
  const std::string_view name = term != nullptr ? term : "";
  // A terminal that TERM names is the one: the variables may be inherited from the
  // terminal that started it, as urxvt started from a VTE terminal has VTE_VERSION.
  bool named = false;
  for (const TerminalKind& kind : kKinds) named = named || NamedSo(name, kind.term);
  const bool variables_count = !named && !InsideMultiplexer(name);
  for (const TerminalKind& kind : kKinds) {
    const bool by_variable =
        variables_count && kind.variable != nullptr && EnvironmentValue(kind.variable) != nullptr;
    if (!NamedSo(name, kind.term) && !by_variable) continue;
    found.cursor_shapes = found.cursor_shapes || kind.cursor_shapes;
    if (found.cursor_colour_set.empty()) SetColourForms(found, kind.colour);
  }
  if (found.cursor_shapes && found.cursor_reset.empty()) found.cursor_reset = kSteadyBlock;
}
