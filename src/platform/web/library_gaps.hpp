// What the page's C++ library lacks of C++20, filled in for the whole web build (the
// build includes this header in every file). Each fill steps aside where the library
// has the real one.
#pragma once

#include <bit>

#ifndef __cpp_lib_bit_cast
namespace std {
template <class To, class From>
requires(sizeof(To) == sizeof(From)) constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
