// The page's terminal: an 80 by 25 terminal that the page keeps and sizes to its
// window. Nothing here can be raw or cooked, and a resize changes only the font.
#include "platform/terminal.hpp"
#include "vt/vt_terminal.hpp"

#include <emscripten.h>

#include <cstdint>
#include <string>

namespace {

constexpr TerminalSize kPageTerminal = {25, 80};

struct TerminalState {
  bool held = false;
  std::string restore;
};
TerminalState terminal;

// clang-format off
EM_JS(void, PageTerminalWrite, (const std::uint8_t* bytes, std::size_t count), {
  Module.terminalWrite(HEAPU8.slice(bytes, bytes + count));
});
// clang-format on

}  // namespace

TerminalSize GetTerminalSize() {
  return kPageTerminal;
}

// Nobody else ever has the page's terminal: the first hold draws it afresh, every other
// finds it as it was.
TerminalHold HoldTerminal() {
  if (terminal.held) return TerminalHold::Held;
  terminal.held = true;
  return TerminalHold::TakenAgain;
}

void WriteTerminal(std::string_view bytes) {
  if (bytes.empty()) return;
  PageTerminalWrite(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

void EnterRawMode() {}

void RestoreTerminal() {
  WriteTerminal(terminal.restore);
  // Once: a second way out must not move the cursor on again.
  terminal.restore.clear();
}

void SetTerminalRestoreBytes(std::string_view bytes) {
  terminal.restore = bytes;
}
