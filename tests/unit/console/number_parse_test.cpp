/*
 * Tests how a typed line of comma-separated entries becomes Singles, or is turned down with a
 * status. Two tables feed ParseCase rows to ExpectParse: one for the syntax of entries, one for
 * values at the edges of rounding and range. A third test makes random decimal entries and
 * compares the results with strtod followed by a cast to float. Targets are filled with a marker
 * pattern beforehand, which shows whether a line that is not accepted has left them alone.
 */
#include "console/number_parse.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr float kLargestSingle = std::numeric_limits<float>::max();
constexpr float kSmallestSubnormal = std::numeric_limits<float>::denorm_min();
// Left in the targets by every line that is not delivered.
constexpr std::uint32_t kUntouched = 0x7FC12345;

// Comparing patterns instead of floats tells -0.0f from 0.0f and lets the kUntouched marker, which
// is a NaN, equal itself.
std::uint32_t Bits(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

// An Accepted row must list one value for each target, because ExpectParse indexes values by
// target. The other rows leave values empty and set targets only when they need more than one.
struct ParseCase {
  std::string_view text;
  ParseStatus status;
  std::vector<float> values = {};  // one per target when accepted
  std::size_t targets = 0;         // 0: as many as values, at least one
};

std::string Show(ParseStatus status) {
  switch (status) {
    case ParseStatus::Accepted:
      return "Accepted";
    case ParseStatus::Refused:
      return "Refused";
    case ParseStatus::Overflow:
      return "Overflow";
    case ParseStatus::TypeMismatch:
      return "TypeMismatch";
  }
  // Reached only by a status outside the four named above; it then shows up in the failure
  // message.
  return "?";
}

// Runs one row and checks both the status and the bits of every target. The text is part of each
// message, since all rows of a table share one test.
void ExpectParse(const ParseCase& row) {
  std::size_t targets = row.targets != 0 ? row.targets : row.values.size();
  if (targets == 0) targets = 1;
  std::vector<float> values(targets, std::bit_cast<float>(kUntouched));
  const ParseStatus status = ParseNumberList(row.text, values);
  EXPECT_EQ(Show(status), Show(row.status)) << "entry \"" << row.text << "\"";
  for (std::size_t i = 0; i < targets; ++i) {
    // Delivery is all or nothing: in "1,,2" with two targets the first entry is good by itself,
    // yet both targets must keep the marker.
    const std::uint32_t expected =
        row.status == ParseStatus::Accepted ? Bits(row.values[i]) : kUntouched;
    EXPECT_EQ(Bits(values[i]), expected)
        << "entry \"" << row.text << "\", value " << i << ": " << values[i];
  }
}

// Blanks inside a decimal entry are dropped, so "15 16" is 1516 and "1 2" is a single entry that
// cannot fill two targets. Except for a blank line, the number of entries must match the number of
// targets. When several entries are bad, the first decides the status: "1E39,abc" is Overflow but
// "abc,1E39" is Refused.
TEST(ParseNumberList, EntryLines) {
  using enum ParseStatus;
  // With % or & the range is checked with the sign applied and before conversion to Single:
  // "-32768%" passes and "32768%" does not, while "2147483647&" passes and then rounds to
  // 2147483648. An exponent is a mismatch there even if the value is whole, as in "1E2%". Radix
  // entries wrap by size: "&HFFFF" is -1, "&H10000" is 65536 and "&HFFFFFFFF" is -1 again. A
  // trailing & stops the 16-bit wrap, so "&HFFFF&" is 65535.
  const std::vector<ParseCase> rows = {
      {"15", Accepted, {15}},
      {" 15 ", Accepted, {15}},
      {"+15", Accepted, {15}},
      {"-7.5", Accepted, {-7.5f}},
      {".5", Accepted, {0.5f}},
      {"0.1", Accepted, {0.1f}},
      {"1e3", Accepted, {1000}},
      {"1D3", Accepted, {1000}},
      {"1E", Accepted, {1}},
      {"1E+", Accepted, {1}},
      {"1 5", Accepted, {15}},
      {"15 16", Accepted, {1516}},
      {"- 7 . 5", Accepted, {-7.5f}},
      {"1 e - 2", Accepted, {0.01f}},
      {"", Accepted, {0}},
      {"   ", Accepted, {0}},
      {"-", Accepted, {0}},
      {"-0", Accepted, {0}},
      {".", Accepted, {0}},
      {"..", Accepted, {0}},
      {"E5", Accepted, {0}},
      {"-0.0E7", Accepted, {0}},
      {"-0E99999", Accepted, {0}},
      {"15!", Accepted, {15}},
      {"15#", Accepted, {15}},
      {"15%", Accepted, {15}},
      {"15&", Accepted, {15}},
      {"15 !", Accepted, {15}},
      {"!", Accepted, {0}},
      {"32767%", Accepted, {32767}},
      {"-32768%", Accepted, {-32768}},
      {"0000000000000000000000015%", Accepted, {15}},
      {"2147483647&", Accepted, {2147483648.0f}},
      {"-2147483648&", Accepted, {-2147483648.0f}},
      {"1.5%", TypeMismatch},
      {"40000%", TypeMismatch},
      {"32768%", TypeMismatch},
      {"1E2%", TypeMismatch},
      {"1.5&", TypeMismatch},
      {"3000000000&", TypeMismatch},
      {"2147483648&", TypeMismatch},
      {"%", TypeMismatch},
      {"-&H10", TypeMismatch},
      {"1E400%", TypeMismatch},
      {"&H10", Accepted, {16}},
      {"&h1f", Accepted, {31}},
      {"&17", Accepted, {15}},
      {"&O17", Accepted, {15}},
      {"&-17", Accepted, {-15}},
      {"&H-10", Accepted, {-16}},
      {"&H+10", Accepted, {16}},
      {"&H", Accepted, {0}},
      {"&O", Accepted, {0}},
      {"&", Accepted, {0}},
      {"&H7FFF", Accepted, {32767}},
      {"&H8000", Accepted, {-32768}},
      {"&HFFFF", Accepted, {-1}},
      {"&HFFFF&", Accepted, {65535}},
      {"&H10000", Accepted, {65536}},
      {"&HFFFFFFFF", Accepted, {-1}},
      {"&H80000000", Accepted, {-2147483648.0f}},
      {"&H7FFFFFFF", Accepted, {2147483648.0f}},
      {"&H1234567", Accepted, {19088744}},  // halfway: to the even Single
      {"&H00000000000001", Accepted, {1}},
      {"&O37777777777", Accepted, {-1}},
      {"&H8000%", Accepted, {-32768}},
      {"&HFFFF%", Accepted, {-1}},
      {"&H-80000000&", Accepted, {-2147483648.0f}},
      {"&H7FFFFFFF&", Accepted, {2147483648.0f}},
      {"&H10000%", TypeMismatch},
      {"&HFFFFFFFF&", TypeMismatch},
      {"&H100000000", Overflow},
      {"&O40000000000", Overflow},
      {"&H123456789,1", Overflow, {}, 2},
      {"&H10 !", Refused},
      {"& H10", Refused},
      {"&H 10", Refused},
      {"&8", Refused},
      {"15,", Refused},
      {"15,16", Refused},
      {",", Refused},
      {"1,5", Refused},
      {"abc", Refused},
      {"15abc", Refused},
      {"7.5-", Refused},
      {"+-5", Refused},
      {"1.5.5", Refused},
      {"..5", Refused},
      {"...", Refused},
      {"0..", Refused},
      {"1E5.5", Refused},
      {"\"15\"", Refused},
      {"3.4028235E38", Accepted, {kLargestSingle}},
      {"-3.4028235E38", Accepted, {-kLargestSingle}},
      {"3.5E38", Overflow},
      {"1E39", Overflow},
      {"1E400", Overflow},
      {"-1E400", Overflow},
      {"1E400!", Overflow},
      {"1E-45", Accepted, {kSmallestSubnormal}},
      {"1E-50", Accepted, {0.0f}},
      {"-1E-50", Accepted, {-0.0f}},
      {"-1E-400", Accepted, {-0.0f}},
      {"0.00001E5", Accepted, {1}},
      {"100000000000000000000E-20", Accepted, {1}},
      {"1,2", Accepted, {1, 2}},
      {",2", Accepted, {0, 2}},
      {"&H10 , &O10", Accepted, {16, 8}},
      {",,", Accepted, {0, 0, 0}},
      {"1,,2", Refused, {}, 2},
      {"1 2", Refused, {}, 2},
      {"1", Refused, {}, 2},
      {"1E39,abc", Overflow, {}, 2},
      {"1.5%,1E39", TypeMismatch, {}, 2},
      {"abc,1E39", Refused, {}, 2},
  };
  for (const ParseCase& row : rows) ExpectParse(row);
}

// The value is rounded to double precision first and then to a Single; digits past
// the eighteenth are dropped. Each row here would come out differently otherwise.
TEST(ParseNumberList, RoundingAtTheEdges) {
  using enum ParseStatus;
  // An exponent of 250 digits fits no integer type, so these entries show that its size is handled
  // without wrapping: the huge one overflows, the tiny one keeps its sign as -0.0f, and zero
  // digits stay zero whatever the exponent.
  const std::string long_exponent(250, '9');
  const std::string huge = "1E" + long_exponent;
  const std::string tiny = "-1E-" + long_exponent;
  const std::string zero_huge = "0E" + long_exponent;
  // The 39-digit entry is a tie between two doubles, and the even one is the overflow threshold.
  // Cut to eighteen digits it is 3.40282356779733642E38, just below the tie, so it goes down and
  // is accepted. Near zero the edge is half the smallest subnormal, about 7.006E-46: 7E-46 becomes
  // 0 and 7.1E-46 becomes the subnormal.
  const std::vector<ParseCase> rows = {
      // 2^128 - 2^103, halfway between the largest Single and 2^128, is the threshold.
      {"340282356779733661637539395458142568448", Overflow},
      {"3.4028235677973366E+38", Overflow},  // below it, but rounds to it as a double
      {"3.4028235677973362E+38", Accepted, {kLargestSingle}},
      {"3.40282356779733642E38", Accepted, {kLargestSingle}},
      {"3.40282356779733643E38", Overflow},
      // Exactly halfway between two doubles; the dropped digits must not round up.
      {"340282356779733642748073463979561713664", Accepted, {kLargestSingle}},
      {"3.40282356779733642748073463979561713664E38", Accepted, {kLargestSingle}},
      // Just above a Single halfway point: the double lands on it, then ties go even.
      {"1.00000005960464478", Accepted, {1.0f}},
      {"1.00000017881393432", Accepted, {1.00000023841857910f}},
      {"1.1754942E-38", Accepted, {std::bit_cast<float>(std::uint32_t{0x007FFFFF})}},
      {"1.17549435E-38", Accepted, {std::numeric_limits<float>::min()}},
      {"7E-46", Accepted, {0.0f}},
      {"7.1E-46", Accepted, {kSmallestSubnormal}},
      {"-7.1E-46", Accepted, {-kSmallestSubnormal}},
      {huge, Overflow},
      {tiny, Accepted, {-0.0f}},
      {zero_huge, Accepted, {0.0f}},
  };
  for (const ParseCase& row : rows) ExpectParse(row);
}

// Entries of up to 18 significant digits against the C library's correctly rounded
// conversion, then the language's double-to-Single rounding.
TEST(ParseNumberList, AgreesWithCorrectlyRoundedConversion) {
  // The seed is fixed and the numbers are drawn with % instead of a library distribution, so every
  // run and every standard library tests the same entries.
  std::mt19937 random(20261231);
  for (int round = 0; round < 200000; ++round) {
    // Eighteen is the limit because the parser drops later digits while strtod uses them all;
    // longer entries could differ rightly.
    const int digit_count = 1 + static_cast<int>(random() % 18);
    std::string digits;
    // A first digit from 1 to 9 keeps the digits from being zero. For "-0" the parser gives 0.0f,
    // where strtod would give a negative zero.
    digits += static_cast<char>('1' + random() % 9);
    for (int i = 1; i < digit_count; ++i) digits += static_cast<char>('0' + random() % 10);
    // The point may stand before the first digit or after the last, so entries like ".482E5" and
    // "482.E5" occur too.
    const int point = static_cast<int>(random() % (digit_count + 1));
    // The range is -70 to 39, enough to reach results below the smallest subnormal as well as
    // overflow.
    const int exponent = static_cast<int>(random() % 110) - 70;
    std::string entry = (random() % 2 != 0 ? "-" : "") + digits.substr(0, point) + "." +
                        digits.substr(point) + "E" + std::to_string(exponent);

    const double wide = std::strtod(entry.c_str(), nullptr);
    float values[1] = {std::bit_cast<float>(kUntouched)};
    const ParseStatus status = ParseNumberList(entry, values);
    // This is the double 2^128 - 2^103, from which rounding to Single no longer gives a finite
    // value. Testing it first keeps the cast below within range.
    if (std::abs(wide) >= 3.4028235677973366E+38) {
      EXPECT_EQ(Show(status), Show(ParseStatus::Overflow)) << entry;
    } else {
      ASSERT_EQ(Show(status), Show(ParseStatus::Accepted)) << entry;
      ASSERT_EQ(Bits(values[0]), Bits(static_cast<float>(wide))) << entry;
    }
  }
}

}  // namespace
