// Keys from the page's terminal: the bytes it sends for each key press go through the
// same decoder as a real terminal's. A wait hands the thread back to the browser until
// bytes arrive, so it costs no CPU.
#include "platform/keyboard.hpp"

#include <emscripten.h>

#include <algorithm>
#include <array>

#include "platform/key_decoder.hpp"
#include "platform/video.hpp"

namespace {

constexpr int kNoLimit = -1;

struct KeyboardState {
  std::array<std::uint8_t, 256> pending{};  // bytes from the page, not decoded yet
  std::size_t pending_count = 0;
  bool timed_out = false;          // nothing followed the pending bytes within the wait
  bool skipping_sequence = false;  // a sequence too long to hold: drop it up to its end
};
KeyboardState keyboard;

// Moves up to capacity bytes that the page holds into bytes; waits for them up to
// timeout milliseconds (kNoLimit: for ever). Gives the count, 0 when the wait ran out.
// clang-format off
EM_ASYNC_JS(std::size_t, PageReadBytes, (std::uint8_t* bytes, std::size_t capacity, int timeout), {
  const got = await Module.readKeyBytes(capacity, timeout);
  HEAPU8.set(got, bytes);
  return got.length;
});
EM_JS(bool, PageBytesWaiting, (), {
  return Module.keyBytesWaiting();
});
EM_JS(void, PageDiscardBytes, (), {
  Module.discardKeyBytes();
});
// clang-format on

bool ReadPending(int timeout) {
  const std::size_t got = PageReadBytes(keyboard.pending.data() + keyboard.pending_count,
                                        keyboard.pending.size() - keyboard.pending_count, timeout);
  keyboard.pending_count += got;
  return got > 0;
}

void DropPending(std::size_t count) {
  std::copy(keyboard.pending.begin() + static_cast<std::ptrdiff_t>(count),
            keyboard.pending.begin() + static_cast<std::ptrdiff_t>(keyboard.pending_count),
            keyboard.pending.begin());
  keyboard.pending_count -= count;
}

// The rest of an overlong sequence: parameter and intermediate bytes up to the final one.
void SkipSequenceRest() {
  std::size_t index = 0;
  while (keyboard.skipping_sequence && index < keyboard.pending_count) {
    const std::uint8_t byte = keyboard.pending[index];
    if (byte < 0x20 || byte > 0x7E) {
      keyboard.skipping_sequence = false;
      break;
    }
    ++index;
    if (byte >= 0x40) keyboard.skipping_sequence = false;
  }
  DropPending(index);
}

}  // namespace

Key ReadKey() {
  for (;;) {
    if (keyboard.skipping_sequence) SkipSequenceRest();
    if (keyboard.pending_count > 0) {
      const DecodedKey decoded =
          DecodeKey(std::span(keyboard.pending.data(), keyboard.pending_count), keyboard.timed_out);
      if (decoded.consumed > 0) {
        DropPending(decoded.consumed);
        keyboard.timed_out = false;
        return decoded.key;
      }
      if (keyboard.pending_count == keyboard.pending.size()) {
        keyboard.pending_count = 0;
        keyboard.skipping_sequence = true;
        continue;
      }
      // Perhaps the start of a sequence: its rest comes at once, a lone Esc has none.
      keyboard.timed_out = !ReadPending(kSequenceWaitMilliseconds);
      continue;
    }
    FlushDisplay();
    ReadPending(kNoLimit);
  }
}

bool KeyWaiting() {
  return keyboard.pending_count > 0 || PageBytesWaiting();
}

void DiscardTypeAhead() {
  keyboard.pending_count = 0;
  keyboard.timed_out = false;
  keyboard.skipping_sequence = false;
  PageDiscardBytes();
}
