/*
 * Reads NO87, keeping a variable that is set but blank distinct from an unset one.
 */
#include "lifecycle/no87.hpp"

#include "platform/environment.hpp"

No87Setting FindNo87() {
  const char* value = EnvironmentValue("NO87");
  if (value == nullptr) return {false, {}};
  CountedText rest(value);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  return {true, rest};
}
