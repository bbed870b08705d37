#include "console/keys.hpp"

#include "platform/screen.hpp"
#include "platform/streams.hpp"

namespace {

struct KeysState {
  bool input_ended = false;  // redirected standard input's end has been read
};
KeysState keys;

Key KeyOfInputByte(int byte) {
  if (byte < 0) return {KeyName::EndOfInput, 0};
  return {KeyName::Character, static_cast<std::uint8_t>(byte)};
}

// A byte read ahead is taken at once; only a real wait sends what is held first. The
// output goes before the screen, as before every refill of the input: whoever feeds the
// input may wait to see it, and a screen's flush may itself wait for the terminal.
Key ReadRedirectedKey() {
  if (!StandardInputByteWaiting()) {
    FlushStandardOutput();
    FlushDisplay();
    WaitForRedirectedInput();
  }
  const Key key = KeyOfInputByte(ReadStandardInputByte());
  if (key.name == KeyName::EndOfInput) keys.input_ended = true;
  return key;
}

}  // namespace

Key ReadKey() {
  return StandardInputIsConsole() ? ReadTerminalKey() : ReadRedirectedKey();
}

bool KeyWaiting() {
  return StandardInputIsConsole() ? TerminalKeyWaiting() : !keys.input_ended;
}

void DiscardTypeAhead() {
  if (StandardInputIsConsole()) DiscardTerminalTypeAhead();
}
