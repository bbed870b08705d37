// Turns the bytes a terminal sends into keys: escape sequences of the common
// terminals through one table, a lone Esc told apart by whether more bytes follow in
// time, UTF-8 mapped back to the screen's character codes. Pure: bytes in, key out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/keyboard.hpp"
#include "vt/terminal_capabilities.hpp"

// How the terminal sends what is typed.
struct KeyEncoding {
  bool utf8 = true;                 // else each byte above 127 is the character of that code
  bool line_feed_is_enter = false;  // a terminal that cannot place the cursor
  std::span<const TerminalKeyString> key_strings = {};  // the terminal entry's, tried first
};

struct DecodedKey {
  Key key;
  std::size_t consumed;  // 0: the bytes may be the start of a longer key; wait for more
};

// bytes holds what has arrived and is not decoded yet (not empty). timed_out says that
// nothing more came within the wait, so an unfinished sequence must be settled now.
DecodedKey DecodeKey(std::span<const std::uint8_t> bytes, bool timed_out,
                     const KeyEncoding& encoding = {});

// How long to wait after a byte that may start a sequence before taking it alone.
inline constexpr int kSequenceWaitMilliseconds = 50;
