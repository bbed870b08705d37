// Keys for the line editor: bytes from the terminal decoded into keys, or, with
// standard input redirected, every byte a key of its own.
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

// The key that a byte of redirected standard input is; -1, its end, ends the input.
inline Key KeyOfInputByte(int byte) {
  if (byte < 0) return {KeyName::EndOfInput, 0};
  return {KeyName::Character, static_cast<std::uint8_t>(byte)};
}

// Waits for the next key, costing no CPU while it waits; the display is flushed first.
Key ReadKey();
// With standard input redirected, true until its end has been read: more may follow.
bool KeyWaiting();
void DiscardTypeAhead();
