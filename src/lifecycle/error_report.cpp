// Least form of the endings, until the full report with its catalogue is in place.
#include "lifecycle/error_report.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {
std::uint16_t code_position = 0;
}

void SetCodeLocation(std::uint16_t position) { code_position = position; }

void RaiseRunTimeError(int number) {
  char line[64];
  const int length = std::snprintf(line, sizeof line, "\r\nError %d at %04X\r\n", number,
                                   static_cast<unsigned>(code_position));
  if (write(STDOUT_FILENO, line, static_cast<std::size_t>(length)) < 0) _exit(0);
  std::exit(0);
}

void EndOnBreak() {
  if (write(STDOUT_FILENO, "*Break*", 7) < 0) _exit(0);
  std::exit(0);
}
