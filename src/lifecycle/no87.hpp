// The NO87 environment variable: whether it is set, and the text it asks to be written
// first (its leading spaces skipped).
#pragma once

#include "console/counted_text.hpp"

struct No87Setting {
  bool present;
  CountedText text;  // empty when nothing is to be written
};

// Set even when empty; only the name in upper case counts.
No87Setting FindNo87();
