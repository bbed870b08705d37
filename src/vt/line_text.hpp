// What a terminal that cannot place the cursor is sent for the text the program writes
// to it as a stream: the program's line ends (a carriage return and a line feed) as they
// are, every other byte as its glyph, so that no byte from outside reaches the terminal
// as a control byte. Pure: a byte in, the bytes to send out.
#pragma once

#include <cstddef>
#include <cstdint>

// A carriage return is held until the next byte tells whether it starts a line end.
struct LineTextState {
  bool carriage_return = false;
};

// A held carriage return's glyph and the byte's own glyph, at most.
inline constexpr std::size_t kLineTextMost = 6;

// The bytes to send for byte, into out; their count.
std::size_t LineTextBytes(LineTextState& state, std::uint8_t byte, bool utf8,
                          char (&out)[kLineTextMost]);
// Before a wait and at the end: a carriage return still held is no line end.
std::size_t EndLineText(LineTextState& state, bool utf8, char (&out)[kLineTextMost]);
