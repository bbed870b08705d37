// Reads an entry line as a list of numbers, one Single for each target, or says
// why the line does not fit: a silent refusal, Overflow (6) or Type mismatch (13).
#pragma once

#include <span>

#include "console/counted_text.hpp"

enum class ParseStatus { Accepted, Refused, Overflow, TypeMismatch };

// Writes values only when the whole line is accepted; values.size() is the target count.
ParseStatus ParseNumberList(CountedText text, std::span<float> values);
