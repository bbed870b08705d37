// Keys for the line editor as each system gives them from its terminal: bytes decoded
// into keys, or the console's key events. Redirected standard input becomes keys above
// the seam (console/keys.hpp), from the byte reads of platform/streams.hpp.
#pragma once

#include <cstdint>

enum class KeyName {
  Character,  // code holds the character code 0 to 255, control codes included
  Backspace,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  Insert,
  Delete,
  PageUp,
  PageDown,
  CtrlLeft,
  CtrlRight,
  CtrlHome,
  CtrlEnd,
  CtrlPageUp,
  CtrlPageDown,
  ShiftTab,
  Function,          // code holds 1 to 12
  ModifiedFunction,  // Shift, Ctrl or Alt with a function key
  AltBell,           // Alt with a letter, a top-row digit, minus or equals
  Ignored,           // any other key, and sequences not understood
  EndOfInput,        // redirected standard input has no more bytes
};

struct Key {
  KeyName name;
  std::uint8_t code;
  friend bool operator==(const Key&, const Key&) = default;
};

// The code a typed character takes when the screen has no glyph for it, or when its
// bytes are not UTF-8: still a character, so that an entry holding it is refused.
inline constexpr std::uint8_t kUnknownCharacter = 0xFE;

// Waits for the terminal's next key, costing no CPU while it waits; what is held of
// standard output and the display are sent first. A terminal that has gone away gives
// the end of input.
Key ReadTerminalKey();
// A key typed and not read yet.
bool TerminalKeyWaiting();
void DiscardTerminalTypeAhead();
// Until redirected standard input can be read, serving the terminal's events (a resize)
// meanwhile; at once where the system has none to serve while the read waits.
void WaitForRedirectedInput();
