// Whether the display is shown in the terminal's own colours rather than its own: the
// one reading of NO_COLOR, shared by every screen that shows the display memory.
#pragma once

#include "platform/environment.hpp"

// NO_COLOR set and not empty.
inline bool ColoursRefused() {
  const char* value = EnvironmentValue("NO_COLOR");
  return value != nullptr && *value != '\0';
}
