// The NO87 environment entry: whether it is set, and the text it asks to be written
// first (its leading spaces skipped).
#pragma once

#include "console/counted_text.hpp"

struct No87Setting {
  bool present;
  CountedText text;  // empty when nothing is to be written
};

// Only an entry that begins with "NO87=" exactly counts.
No87Setting FindNo87(char** environment);
