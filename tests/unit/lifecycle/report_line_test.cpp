/*
 * Checks the whole text of the line that NumberedErrorLine builds from an error number and a code
 * location, with both halves of the address as four upper-case hexadecimal digits.
 */
#include "lifecycle/report_line.hpp"

#include <gtest/gtest.h>

namespace {

struct Case {
  int number;
  CodeLocation location;
  CountedText line;
};

TEST(NumberedErrorLine, MessageModuleAndAddressWithNothingBetween) {
  // 256 + 6 is 262, whose low byte is 6: a number cut to one byte would give the Overflow text, so
  // this row fails if that happens. -1 cut so is 255, which has the same text either way.
  constexpr Case kCases[] = {
      {62, {0x0000, 0x0046}, "Input past end of file in module ZEPHORIN at address 0000:0046"},
      {6, {0x0000, 0x0097}, "Overflow in module ZEPHORIN at address 0000:0097"},
      {11, {0x1234, 0x0001}, "Division by zero in module ZEPHORIN at address 1234:0001"},
      {5, {0xABCD, 0xEF09}, "Illegal function call in module ZEPHORIN at address ABCD:EF09"},
      {72, {0xFFFF, 0xFFFF}, "Disk-media error in module ZEPHORIN at address FFFF:FFFF"},
      {255, {0x0000, 0x0000}, "Unprintable error in module ZEPHORIN at address 0000:0000"},
      // Numbers without a row, and numbers outside 1 to 255.
      {200, {0x0000, 0x007C}, "Unprintable error in module ZEPHORIN at address 0000:007C"},
      {1, {0x0000, 0x0010}, "Unprintable error in module ZEPHORIN at address 0000:0010"},
      {0, {0x0000, 0x0010}, "Unprintable error in module ZEPHORIN at address 0000:0010"},
      {256 + 6, {0x0000, 0x0010}, "Unprintable error in module ZEPHORIN at address 0000:0010"},
      {-1, {0x0000, 0x0010}, "Unprintable error in module ZEPHORIN at address 0000:0010"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(NumberedErrorLine(c.number, c.location).View(), c.line) << c.number;
  }
}

}  // namespace
