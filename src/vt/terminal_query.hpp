// The one question put to the terminal at start: its cursor shape (DECRQSS for
// DECSCUSR) and, where the cursor's colour is to change, that colour (OSC 12 ?),
// followed by a request for its device attributes, which every terminal answers, so
// that the last answer ends the wait whether or not the others came.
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
  int cursor_style = -1;      // CSI n SP q's parameter as the terminal reported it; -1: not told
  std::string cursor_colour;  // as the terminal reported it, "rgb:" and hex; empty: not told
  bool complete = false;      // the attributes came: no answer follows them
};

// Takes the answers out of the bytes that have arrived, keeping the keys typed meanwhile
// in their order; an answer that has not wholly arrived stays for the next call.
void TakeTerminalAnswers(TerminalAnswers& answers, KeyBytes& pending);
