// The POSIX environment: getenv matches names exactly, and the first entry wins.
#include "platform/environment.hpp"

#include <cstdlib>

const char* EnvironmentValue(const char* name) {
  return std::getenv(name);
}
