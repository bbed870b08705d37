// The one question put to the terminal at start: its cursor shape (DECRQSS for
// DECSCUSR) and, where the cursor's colour is to change, that colour (OSC 12 ?),
// followed by a request for its device attributes, which every terminal answers, so
// that the last answer ends the wait whether or not the others came; and how the
// cursor is shown by what the answers say.
#pragma once

#include <string>
#include <string_view>

#include "vt/key_bytes.hpp"
#include "vt/terminal_capabilities.hpp"

inline constexpr std::string_view kCursorShapeQuery = "\x1bP$q q\x1b\\";
inline constexpr std::string_view kCursorColourQuery = "\x1b]12;?\x1b\\";
inline constexpr std::string_view kAttributesQuery = "\x1b[c";
// How long a terminal that answers neither may keep the start waiting.
inline constexpr int kQueryAnswerMilliseconds = 200;

// The bytes of the question for this terminal; empty: nothing is asked, as the answers
// would change nothing (the Linux console, a terminal whose cursor is drawn).
std::string TerminalQuestion(const TerminalCapabilities& can);

struct TerminalAnswers {
  int cursor_style = -1;        // CSI n SP q's parameter as the terminal reported it; -1: not told
  bool shapes_refused = false;  // the terminal said it has no such setting: it shows no shapes
  std::string cursor_colour = {};  // as the terminal reported it, "rgb:" and hex; empty: not told
  bool complete = false;           // the attributes came: no answer follows them
};

// How the cursor is shown: the terminal's own, with or without the shapes, or drawn into
// its cell with the terminal's own hidden.
struct CursorForms {
  bool drawn;
  bool shapes;  // CSI n SP q, or the Linux console's forms
};
// A terminal that reports its shape shows the shapes; one that refuses the question
// shows none, and one that reports neither shape nor colour may show none or stay unseen
// on the black screen: where it can hide its own, the cursor is drawn on it, with or
// without colours. One that answered nothing at all, or was not asked, is taken at its
// entry's word.
CursorForms CursorFormsFor(const TerminalCapabilities& can, const TerminalAnswers& answers);

// Takes the answers out of the bytes that have arrived, keeping the keys typed meanwhile
// in their order; an answer that has not wholly arrived stays for the next call.
void TakeTerminalAnswers(TerminalAnswers& answers, KeyBytes& pending);
