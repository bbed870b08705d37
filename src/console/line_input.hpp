// Prompted numeric input: writes the prompt, lets the user type and edit one line,
// reads it as numbers, and asks again with "Redo from start" until a line fits.
#pragma once

#include <span>

#include "console/counted_text.hpp"

void InputNumbers(CountedText prompt, std::span<float* const> targets);
