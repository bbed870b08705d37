// The page's environment: page.js puts the query of the address into the program's
// environment before it starts, where getenv finds it.
#include "platform/environment.hpp"

#include <cstdlib>

const char* EnvironmentValue(const char* name) {
  return std::getenv(name);
}
