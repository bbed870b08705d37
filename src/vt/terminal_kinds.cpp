// The terminals whose entries say less than they do, and whose answers to the start's
// question do not tell it either: kitty, mlterm and tmux obey the cursor shapes without
// listing Ss, and urxvt does under NO_COLOR; st, kitty and the VTE terminals take a
// cursor colour without Cs and Cr, st in its own form; mlterm and alacritty get the
// cursor drawn into its cell though they report their shape; tmux, under whatever TERM,
// passes the cursor on to the terminal outside it; kitty reports its configured shape
// as a block. Each is recognised by its TERM or by the variable it sets for programs to
// find it.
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

struct TerminalKind {
  std::string_view term = {};      // TERM is this name or begins with it and a hyphen; empty: none
  const char* variable = nullptr;  // set by the emulator in the shells it starts; nullptr: none
  bool cursor_shapes = false;
  ColourForms colour = {};  // empty: none beyond the entry's
  // On a light theme its cursor keeps a dark colour that nothing sent changes for both
  // shapes: mlterm's thin one and alacritty's configured one take no colour at all.
  bool draws_cursor = false;
  bool cursor_passed_on = false;
  int default_style_report = -1;
};

// One row a line, as each reads alone.
// clang-format off
constexpr TerminalKind kKinds[] = {
    {.term = "rxvt-unicode", .cursor_shapes = true},
    {.term = "mlterm", .variable = "MLTERM", .cursor_shapes = true, .draws_cursor = true},
    {.term = "xterm-kitty", .variable = "KITTY_WINDOW_ID", .cursor_shapes = true, .colour = kDynamicColour, .default_style_report = 1},
    {.term = "st", .cursor_shapes = true, .colour = kStColour},
    {.variable = "VTE_VERSION", .cursor_shapes = true, .colour = kDynamicColour},
    {.term = "alacritty", .variable = "ALACRITTY_WINDOW_ID", .draws_cursor = true},
    {.term = "tmux", .variable = "TMUX", .cursor_shapes = true, .cursor_passed_on = true},
};
// clang-format on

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

bool VariableSet(const TerminalKind& kind) {
  return kind.variable != nullptr && EnvironmentValue(kind.variable) != nullptr;
}

// The kind that TERM names, else a multiplexer whose variable is set (tmux under the
// TERM of screen), else the one emulator whose variable alone is set; nullptr: none. A
// terminal that TERM names is the one: the variables may be inherited from the terminal
// that started it, as urxvt started from a VTE terminal has VTE_VERSION.
const TerminalKind* KindOf(std::string_view term) {
  for (const TerminalKind& kind : kKinds) {
    if (NamedSo(term, kind.term)) return &kind;
  }
  for (const TerminalKind& kind : kKinds) {
    if (kind.cursor_passed_on && VariableSet(kind)) return &kind;
  }
  if (InsideMultiplexer(term)) return nullptr;
  const TerminalKind* found = nullptr;
  for (const TerminalKind& kind : kKinds) {
    if (!VariableSet(kind)) continue;
    if (found != nullptr) return nullptr;
    found = &kind;
  }
  return found;
}

}  // namespace

void SetDynamicCursorColour(TerminalCapabilities& found) {
  SetColourForms(found, kDynamicColour);
}

void AddTerminalKindForms(TerminalCapabilities& found, const char* term) {
  if (!found.place_cursor) return;
  const TerminalKind* kind = KindOf(term != nullptr ? term : "");
  if (kind == nullptr) return;
  found.cursor_shapes = found.cursor_shapes || kind->cursor_shapes;
  if (found.cursor_colour_set.empty()) SetColourForms(found, kind->colour);
  found.cursor_passed_on = kind->cursor_passed_on;
  found.default_style_report = kind->default_style_report;
  // Its own cursor hidden while the drawn one shows; without colours there is no black
  // screen to hide it, and the cells are not written again at the end.
  if (kind->draws_cursor && found.cursor_visibility && found.colours) {
    found.draws_cursor = true;
    SetColourForms(found, {});
  }
}
