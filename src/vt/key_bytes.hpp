// The bytes a terminal has sent that the key decoder has not taken yet, shared by the
// key waits of every platform: taken a key at a time, and a sequence too long to hold
// dropped up to its final byte rather than typed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "vt/key_decoder.hpp"

struct KeyBytes {
  std::array<std::uint8_t, 256> bytes{};
  std::size_t count = 0;
  bool timed_out = false;          // nothing followed the bytes within the wait
  bool skipping_sequence = false;  // a sequence too long to hold: drop it up to its end
};

// Where the next bytes that arrive go; AddedKeyBytes then counts them in.
std::span<std::uint8_t> KeyBytesRoom(KeyBytes& pending);
void AddedKeyBytes(KeyBytes& pending, std::size_t count);
// The next whole key, or none: the bytes are used up, or may begin a longer key, so
// the caller waits for more or, when none came in time, sets timed_out.
std::optional<Key> TakeKey(KeyBytes& pending, const KeyEncoding& encoding);
void DiscardKeyBytes(KeyBytes& pending);
