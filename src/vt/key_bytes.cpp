/*
 * Arriving bytes go into the free tail of the buffer and are counted in, then keys are decoded
 * from its front, the remainder moving down to index 0 after each.
 */
#include "vt/key_bytes.hpp"

#include <algorithm>

namespace {

void Drop(KeyBytes& pending, std::size_t count) {
  // The ranges may overlap, which std::copy allows because the destination starts first; count
  // must not exceed pending.count.
  std::copy(pending.bytes.begin() + static_cast<std::ptrdiff_t>(count),
            pending.bytes.begin() + static_cast<std::ptrdiff_t>(pending.count),
            pending.bytes.begin());
  pending.count -= count;
}

// The rest of an overlong sequence: parameter and intermediate bytes up to the final one.
void SkipSequenceRest(KeyBytes& pending) {
  std::size_t index = 0;
  while (pending.skipping_sequence && index < pending.count) {
    const std::uint8_t byte = pending.bytes[index];
    // This byte stays in the buffer, to be decoded as the start of the next key.
    if (byte < 0x20 || byte > 0x7E) {
      pending.skipping_sequence = false;
      break;
    }
    ++index;
    if (byte >= 0x40) pending.skipping_sequence = false;
  }
  Drop(pending, index);
}

}  // namespace

std::span<std::uint8_t> KeyBytesRoom(KeyBytes& pending) {
  return std::span(pending.bytes).subspan(pending.count);
}

void AddedKeyBytes(KeyBytes& pending, std::size_t count) {
  pending.count += count;
  // New bytes may complete the sequence, so an earlier timeout no longer settles it.
  if (count > 0) pending.timed_out = false;
}

std::optional<Key> TakeKey(KeyBytes& pending, const KeyEncoding& encoding) {
  if (pending.skipping_sequence) SkipSequenceRest(pending);
  if (pending.count == 0) return std::nullopt;
  const DecodedKey decoded =
      DecodeKey(std::span(pending.bytes.data(), pending.count), pending.timed_out, encoding);
  if (decoded.consumed > 0) {
    Drop(pending, decoded.consumed);
    return decoded.key;
  }
  // With all 256 bytes held and no key settled, KeyBytesRoom would be empty for good.
  if (pending.count == pending.bytes.size()) {
    pending.count = 0;
    pending.skipping_sequence = true;
  }
  return std::nullopt;
}

void DiscardKeyBytes(KeyBytes& pending) {
  pending.count = 0;
  pending.timed_out = false;
  pending.skipping_sequence = false;
}
