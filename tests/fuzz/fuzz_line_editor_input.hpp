// The form of the line editor fuzzer's input, shared by the fuzzer and by its replay in
// the suite: five bytes set the screen up (screen mode and console status, colour, row,
// column, prompt length), one picks InputNumbers or the bare editor, the rest are keys.
// A key byte types itself, but for these four.
#pragma once

#include <cstdint>

// The next byte types itself.
constexpr std::uint8_t kLiteralPrefix = 0xF0;
// The next byte picks a named key.
constexpr std::uint8_t kNamedPrefix = 0xF1;
// The keys after it arrive together, or not.
constexpr std::uint8_t kTogetherByte = 0xF2;
// The last key again, 1 to 64 times.
constexpr std::uint8_t kRepeatPrefix = 0xF3;
constexpr int kConfigBytes = 5;
