// Prompted numeric input: writes the prompt, lets the user type and edit one line,
// reads it as numbers, and asks again with "Redo from start" until a line fits.
#pragma once

#include <span>

#include "console/counted_text.hpp"

// At most 255 targets: no entry line holds more values.
void InputNumbers(CountedText prompt, std::span<float* const> targets);

// The line editor at the cursor; returns the text when Enter is pressed. The text
// stays valid until the next entry.
CountedText ReadEntryLine();
