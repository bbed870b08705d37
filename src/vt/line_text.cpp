/*
 * Turns a byte stream into terminal output, with one flag carried between calls so that only a
 * carriage return directly followed by a line feed goes out as control bytes.
 */
#include "vt/line_text.hpp"

#include <cstring>
#include <string_view>

#include "display/glyphs.hpp"

namespace {

constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kLineFeed = 10;

std::size_t AppendGlyph(std::uint8_t code, bool utf8, char* out) {
  const std::string_view glyph = GlyphBytes(code, utf8);
  std::memcpy(out, glyph.data(), glyph.size());
  return glyph.size();
}

}  // namespace

std::size_t LineTextBytes(LineTextState& state, std::uint8_t byte, bool utf8,
                          char (&out)[kLineTextMost]) {
  // A line feed with no return held falls through and is sent as its glyph.
  if (state.carriage_return && byte == kLineFeed) {
    state.carriage_return = false;
    out[0] = static_cast<char>(kCarriageReturn);
    out[1] = static_cast<char>(kLineFeed);
    return 2;
  }
  // Two returns in a row send one glyph here and leave the second held.
  std::size_t count = EndLineText(state, utf8, out);
  if (byte == kCarriageReturn) {
    state.carriage_return = true;
    return count;
  }
  // Two glyphs of three bytes fill out exactly: 3 + 3 = 6.
  return count + AppendGlyph(byte, utf8, out + count);
}

std::size_t EndLineText(LineTextState& state, bool utf8, char (&out)[kLineTextMost]) {
  if (!state.carriage_return) return 0;
  state.carriage_return = false;
  return AppendGlyph(kCarriageReturn, utf8, out);
}
