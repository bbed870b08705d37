// How each character code 0-255 looks on a terminal: its code page 437 glyph in
// UTF-8, or an ASCII stand-in where the terminal's codeset is not UTF-8; on a console
// of cells, the glyph's code point.
#pragma once

#include <cstdint>
#include <string_view>

// The glyph's bytes; a blank for the codes that show nothing (0, 32, 255).
std::string_view GlyphBytes(std::uint8_t code, bool utf8);
// Inline: the renderer asks it of every cell at every flush.
inline bool GlyphIsBlank(std::uint8_t code) {
  return code == 0 || code == 32 || code == 255;
}
// The glyph's code point, all in the Basic Multilingual Plane; a blank as above.
char16_t GlyphPoint(std::uint8_t code);
// The code whose glyph is the character point, or -1 where none has it.
int CodeOfGlyph(char32_t point);
