// Keys from the page's terminal: the bytes it sends for each key press go through the
// same decoder as a real terminal's. A wait hands the thread back to the browser until
// bytes arrive, so it costs no CPU.
#include "platform/keyboard.hpp"

#include <emscripten.h>

#include "platform/screen.hpp"
#include "vt/key_bytes.hpp"

namespace {

constexpr int kNoLimit = -1;

struct KeyboardState {
  KeyBytes pending;  // from the page, not decoded yet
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
  const std::span<std::uint8_t> room = KeyBytesRoom(keyboard.pending);
  const std::size_t got = PageReadBytes(room.data(), room.size(), timeout);
  AddedKeyBytes(keyboard.pending, got);
  return got > 0;
}

}  // namespace

Key ReadTerminalKey() {
  for (;;) {
    if (const std::optional<Key> key = TakeKey(keyboard.pending, {})) return *key;
    if (keyboard.pending.count > 0) {
      // Perhaps the start of a sequence: its rest comes at once, a lone Esc has none.
      keyboard.pending.timed_out = !ReadPending(kSequenceWaitMilliseconds);
      continue;
    }
    FlushDisplay();
    ReadPending(kNoLimit);
  }
}

bool TerminalKeyWaiting() {
  return keyboard.pending.count > 0 || PageBytesWaiting();
}

void DiscardTerminalTypeAhead() {
  DiscardKeyBytes(keyboard.pending);
  PageDiscardBytes();
}

// The page's standard input is its terminal, never redirected.
void WaitForRedirectedInput() {}
