// Keys from the console's key events. A held key's repeats are keys of their own; a resize is acted
// on while the keys are read, as a terminal's is elsewhere.
#include "platform/keyboard.hpp"

#include <array>
#include <cstddef>

#include "platform/screen.hpp"
#include "platform/streams.hpp"
#include "platform/windows/console.hpp"
#include "platform/windows/console_screen.hpp"
#include "platform/windows/key_events.hpp"

namespace {

constexpr DWORD kEventsAtOnce = 32;

// Keys read from the console's events and not taken yet.
struct KeyboardState {
  std::array<Key, 256> keys{};
  std::size_t first = 0;
  std::size_t count = 0;
  bool input_ended = false;
};
KeyboardState keyboard;

void Queue(Key key) {
  if (keyboard.count == keyboard.keys.size()) return;  // typed far ahead: dropped
  keyboard.keys[(keyboard.first + keyboard.count) % keyboard.keys.size()] = key;
  ++keyboard.count;
}

Key Dequeue() {
  const Key key = keyboard.keys[keyboard.first];
  keyboard.first = (keyboard.first + 1) % keyboard.keys.size();
  --keyboard.count;
  return key;
}

// Waits for at least one event; a console that has gone away ends the input.
void ReadEvents() {
  INPUT_RECORD events[kEventsAtOnce];
  DWORD got = 0;
  if (!ReadConsoleInputW(ConsoleInput(), events, kEventsAtOnce, &got) || got == 0) {
    keyboard.input_ended = true;
    return;
  }
  bool resized = false;
  for (DWORD i = 0; i < got; ++i) {
    if (events[i].EventType == WINDOW_BUFFER_SIZE_EVENT) resized = true;
    if (events[i].EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& event = events[i].Event.KeyEvent;
    const std::optional<Key> key = KeyOfEvent(event);
    if (!key) continue;
    const int repeats = event.wRepeatCount > 0 ? event.wRepeatCount : 1;
    for (int repeat = 0; repeat < repeats; ++repeat) Queue(*key);
  }
  if (resized) RedrawDisplay();
}

bool EventsWaiting() {
  DWORD waiting = 0;
  return GetNumberOfConsoleInputEvents(ConsoleInput(), &waiting) && waiting > 0;
}

}  // namespace

Key ReadTerminalKey() {
  while (keyboard.count == 0) {
    if (keyboard.input_ended) return {KeyName::EndOfInput, 0};
    FlushDisplay();
    FlushStandardOutput();
    ReadEvents();
  }
  return Dequeue();
}

bool TerminalKeyWaiting() {
  // Events that are no key (a release, a resize) are read here, so that only a key counts.
  while (keyboard.count == 0 && !keyboard.input_ended && EventsWaiting()) ReadEvents();
  return keyboard.count > 0;
}

// The read of redirected input waits by itself, and serves no console event meanwhile.
void WaitForRedirectedInput() {}

void DiscardTerminalTypeAhead() {
  FlushConsoleInputBuffer(ConsoleInput());
  keyboard.count = 0;
}
