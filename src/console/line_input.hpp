// Prompted numeric input: writes the prompt, lets the user type and edit one line,
// reads it as numbers, and asks again with "Redo from start" until a line fits.
#pragma once

#include <span>

#include "console/counted_text.hpp"
#include "platform/keyboard.hpp"

// At most 255 targets: no entry line holds more values.
void InputNumbers(CountedText prompt, std::span<float* const> targets);

// The line editor at the cursor; returns the text when Enter is pressed. The text
// stays valid until the next entry.
CountedText ReadEntryLine();

// What the editor needs of the terminal besides the screen. Tests put a script of keys
// here; nullptr gives the keyboard and the bell back.
struct EntryTerminal {
  Key (*read_key)();
  bool (*key_waiting)();
  void (*sound_bell)();
};
void ReplaceEntryTerminal(const EntryTerminal* terminal);
