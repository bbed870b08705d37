// The one question put to the terminal at start: its cursor shape (DECRQSS for
// DECSCUSR), followed by a request for its device attributes, which every terminal
// answers, so that the second answer ends the wait whether or not the first came.
#pragma once

#include <string_view>

#include "vt/key_bytes.hpp"

inline constexpr std::string_view kCursorShapeQuery = "\x1bP$q q\x1b\\\x1b[c";
// How long a terminal that answers neither may keep the start waiting.
inline constexpr int kQueryAnswerMilliseconds = 200;

struct TerminalAnswers {
  int cursor_style = -1;  // CSI n SP q's parameter as the terminal reported it; -1: not told
  bool complete = false;  // the attributes came: no answer follows them
};

// Takes the answers out of the bytes that have arrived, keeping the keys typed meanwhile
// in their order; an answer that has not wholly arrived stays for the next call.
void TakeTerminalAnswers(TerminalAnswers& answers, KeyBytes& pending);
