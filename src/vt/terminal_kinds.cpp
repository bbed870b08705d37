// The terminals whose entries say less than they do: urxvt, mlterm and kitty obey the
// cursor shapes without listing Ss; st and kitty take a cursor colour without Cs and Cr,
// st in its own form; urxvt, mlterm and alacritty get the cursor drawn into its cell
// (and the shapes only under NO_COLOR); tmux and kitty have a shape reset of their own.
// Each is recognised by its TERM or by the variable it sets for programs to find it.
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
constexpr ColourForms kNoColour = {};

// CSI 0 SP q: the configured shape, where the terminal's Se gives a fixed one (tmux
// hands it on as the outer terminal's own reset).
constexpr std::string_view kConfiguredShape = "\x1b[0 q";

struct TerminalKind {
  std::string_view term;  // TERM is this name or begins with it and a hyphen; empty: none
  const char* variable;   // set by the emulator in the shells it starts; nullptr: none
  bool cursor_shapes;
  ColourForms colour;
  // On a light theme its cursor keeps a dark colour that nothing sent changes for both
  // shapes: urxvt's takes no colour it can give back, mlterm's thin one and alacritty's
  // configured one take none at all.
  bool draws_cursor;
  std::string_view shape_reset;  // in place of the entry's Se; empty: Se
  int default_style_report;
};

constexpr TerminalKind kKinds[] = {
    {"rxvt-unicode", nullptr, true, kNoColour, true, {}, -1},
    {"mlterm", "MLTERM", true, kNoColour, true, {}, -1},
    {"xterm-kitty", "KITTY_WINDOW_ID", true, kDynamicColour, false, kConfiguredShape, 1},
    {"st", nullptr, true, kStColour, false, {}, -1},
    {"", "VTE_VERSION", true, kDynamicColour, false, {}, -1},
    {"alacritty", "ALACRITTY_WINDOW_ID", true, kNoColour, true, {}, -1},
    {"tmux", nullptr, false, kNoColour, false, kConfiguredShape, -1},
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

void AddKind(TerminalCapabilities& found, const TerminalKind& kind) {
  found.cursor_shapes = found.cursor_shapes || kind.cursor_shapes;
  if (found.cursor_colour_set.empty()) SetColourForms(found, kind.colour);
  if (!kind.shape_reset.empty() && found.cursor_shapes) found.cursor_reset = kind.shape_reset;
  if (kind.default_style_report >= 0) found.default_style_report = kind.default_style_report;
  // Its own cursor hidden while the drawn one shows; without colours there is no black
  // screen to hide it, and the cells are not written again at the end.
  if (kind.draws_cursor && found.cursor_visibility && found.colours) {
    found.draws_cursor = true;
    SetColourForms(found, kNoColour);
  }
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
    if (NamedSo(name, kind.term) || by_variable) AddKind(found, kind);
  }
  if (found.cursor_shapes && found.cursor_reset.empty()) found.cursor_reset = kSteadyBlock;
}
