// The code page 437 glyph map: each code's UTF-8 form and its ASCII stand-in.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "display/glyphs.hpp"

namespace {

// Both ends of the code range, 0x00 and 0xFF, are shown as a space in either form, and control
// codes such as 0x07 have a picture of their own.
TEST(Glyphs, CodePage437Forms) {
  const struct {
    std::uint8_t code;
    const char* utf8;
    char ascii;
  } cases[] = {
      {0x01, "\u263A", 'o'}, {0x07, "\u2022", '*'}, {0x0A, "\u25D9", '#'}, {0x10, "\u25BA", '>'},
      {0x1B, "\u2190", '<'}, {0x41, "A", 'A'},      {0x7F, "\u2302", '^'}, {0x80, "\u00C7", 'C'},
      {0xA4, "\u00F1", 'n'}, {0xB3, "\u2502", '|'}, {0xC4, "\u2500", '-'}, {0xC5, "\u253C", '+'},
      {0xDB, "\u2588", '#'}, {0xE1, "\u00DF", 'B'}, {0xFE, "\u25A0", '#'}, {0x00, " ", ' '},
      {0xFF, " ", ' '},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(static_cast<int>(test.code));
    // The flag picks the form: for 0xE1, true gives the sharp s and false gives B.
    EXPECT_EQ(GlyphBytes(test.code, true), test.utf8);
    EXPECT_EQ(GlyphBytes(test.code, false), std::string(1, test.ascii));
  }
}

}  // namespace
