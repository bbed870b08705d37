// The Windows environment, read from the C library's block: getenv here ignores the
// case of names, where a variable is only the one spelt exactly.
#include "platform/environment.hpp"

#include <cstdlib>
#include <string_view>

const char* EnvironmentValue(const char* name) {
  if (_environ == nullptr) return nullptr;
  const std::string_view wanted = name;
  for (char** entry = _environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    if (text.size() > wanted.size() && text.starts_with(wanted) && text[wanted.size()] == '=') {
      return *entry + wanted.size() + 1;
    }
  }
  return nullptr;
}
