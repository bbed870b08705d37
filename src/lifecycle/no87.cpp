#include "lifecycle/no87.hpp"

namespace {
constexpr CountedText kNo87Name = "NO87=";
}

No87Setting FindNo87(char** environment) {
  if (environment == nullptr) return {false, {}};
  for (char** entry = environment; *entry != nullptr; ++entry) {
    const CountedText text(*entry);
    if (!text.starts_with(kNo87Name)) continue;
    CountedText rest = text.substr(kNo87Name.size());
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    return {true, rest};
  }
  return {false, {}};
}
