// The line of the numbered-error report: message, module and address, built in a
// fixed buffer without allocation, since a signal handler builds it too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/counted_text.hpp"

struct CodeLocation {
  std::uint16_t base;
  std::uint16_t position;
};

struct ReportLine {
  char text[80];
  std::size_t length;
  CountedText View() const { return CountedText(text, length); }
};

// A number outside 1 to 255, or one without a row, reads "Unprintable error".
ReportLine NumberedErrorLine(int number, CodeLocation location);
