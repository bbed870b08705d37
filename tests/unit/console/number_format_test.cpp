/*
 * Checks the display text of Singles in two ways: a table of fixed texts, and a sweep over bit
 * patterns compared with digits taken from the C library. For the sweep, ReadDisplay takes the
 * produced text apart while ExpectedDisplay rounds the library's expansion to seven digits. Both
 * end in a Shown, so the digits, the place of the point and the choice of form are compared one by
 * one. Infinities and NaN are checked only for length and for the absence of digits.
 */
#include "console/number_format.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

struct FormatCase {
  float value;
  const char* text;
};

TEST(FormatNumber, DisplayTexts) {
  const std::vector<FormatCase> rows = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {1.0f, " 1"},
      {-1.0f, "-1"},
      {0.5f, " .5"},
      {-2.5f, "-2.5"},
      {1.0f / 3.0f, " .3333333"},
      {2.0f / 3.0f, " .6666667"},
      {0.1f, " .1"},
      {59.999f, " 59.999"},
      {22.345f, " 22.345"},
      {123456.7f, " 123456.7"},
      {1234567.0f, " 1234567"},
      {9999999.0f, " 9999999"},
      {1234566.5f, " 1234567"},
      {12345665.0f, " 1.234567E+07"},
      {12345678.0f, " 1.234568E+07"},
      {10000000.0f, " 1E+07"},
      {100000000.0f, " 1E+08"},
      {0.0123456f, " .0123456"},
      {0.01234567f, " 1.234567E-02"},
      {0.0000001f, " .0000001"},
      {0.00000015f, " 1.5E-07"},
      {0.00000001f, " 1E-08"},
      {3.4E38f, " 3.4E+38"},
      {-3.4028235E38f, "-3.402823E+38"},
      {1.401298E-45f, " 1.401298E-45"},
      // Exact halves round up where ties-to-even would not.
      {16777205.0f, " 1.677721E+07"},
      {-1234566.5f, "-1234567"},
      // A carry through every digit moves the point.
      {0.0001f, " .0001"},  // the Single 9.99999974737875E-05
      {-0.00000015f, "-1.5E-07"},
      {std::bit_cast<float>(std::uint32_t{0x007FFFFF}), " 1.175494E-38"},
      {std::bit_cast<float>(std::uint32_t{3}), " 4.203895E-45"},
      {65536.0f, " 65536"},
      {1E20f, " 1E+20"},
  };
  for (const FormatCase& row : rows) {
    EXPECT_EQ(FormatNumber(row.value), row.text) << "value " << row.value;
  }
}

TEST(FormatNumber, NotFiniteValuesGiveShortText) {
  const float infinity = std::numeric_limits<float>::infinity();
  for (float value : {infinity, -infinity, std::numeric_limits<float>::quiet_NaN()}) {
    const std::string text = FormatNumber(value);
    EXPECT_GE(text.size(), 2u);
    EXPECT_LE(text.size(), 13u);
    EXPECT_EQ(text.find_first_of("0123456789"), std::string::npos) << text;
  }
}

// The digits and decimal exponent p of a display text: 0.d1...dn * 10^p.
struct Shown {
  std::string digits;
  int point;
  bool exponent_form;
};

// The first character is the sign column and is skipped. Zeros at either end are stripped so that
// equal values compare equal: " .0123456" starts with point 0 and loses one leading zero, giving
// digits 123456 and point -1.
Shown ReadDisplay(const std::string& text) {
  Shown shown{"", 0, false};
  const std::size_t e = text.find('E');
  const std::string body = text.substr(1, e == std::string::npos ? std::string::npos : e - 1);
  const std::size_t dot = body.find('.');
  const int before_point = static_cast<int>(dot == std::string::npos ? body.size() : dot);
  for (char c : body) {
    if (c != '.') shown.digits += c;
  }
  shown.point = before_point;
  if (e != std::string::npos) {
    shown.exponent_form = true;
    // The exponent counts from a mantissa with one digit before the point, while Shown puts the
    // point before the first digit, hence the 1 added: " 1.5E-07" gives digits 15 and point -6.
    shown.point = std::atoi(text.c_str() + e + 1) + 1;
  }
  while (!shown.digits.empty() && shown.digits.front() == '0') {
    shown.digits.erase(0, 1);
    --shown.point;
  }
  while (!shown.digits.empty() && shown.digits.back() == '0') shown.digits.pop_back();
  return shown;
}

// What the display must hold, from the C library's exact expansion of the value.
Shown ExpectedDisplay(float value) {
  char buffer[200];
  std::snprintf(buffer, sizeof buffer, "%.120e", static_cast<double>(std::fabs(value)));
  std::string digits(1, buffer[0]);
  const char* e = std::strchr(buffer, 'e');
  digits.append(buffer + 2, static_cast<std::size_t>(e - (buffer + 2)));
  int point = std::atoi(e + 1) + 1;
  // The eighth digit alone decides, so exact halves go away from zero: 1234566.5 has the digits
  // 12345665 and becomes 1234567.
  const bool up = digits[7] >= '5';
  digits.resize(7);
  if (up) {
    int i = 6;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    // All seven digits were nines. 0.0001f expands to 9.9999997...E-05, so its digits become 1 and
    // its point moves from -4 to -3.
    if (i < 0) {
      digits = "1";
      ++point;
    } else {
      ++digits[i];
    }
  }
  while (digits.back() == '0') digits.pop_back();
  const int count = static_cast<int>(digits.size());
  // Plain form needs at most seven places on either side of the point. 0.0123456 has point -1 and
  // six digits, giving -7, and stays plain; 0.01234567 has seven digits, giving -8, and takes an
  // exponent.
  return {digits, point, !(point <= 7 && point - count >= -7)};
}

TEST(FormatNumber, AgreesWithExactExpansionAcrossAllMagnitudes) {
  // Starting at 1 leaves out zero, whose digits ExpectedDisplay would strip to nothing. The upper
  // bound is the pattern of infinity, so every value is finite; the step gives about 270,000
  // magnitudes, each with both signs.
  for (std::uint32_t bits = 1; bits < 0x7F800000; bits += 7919) {
    for (std::uint32_t sign : {0u, 0x80000000u}) {
      const float value = std::bit_cast<float>(bits | sign);
      const std::string text = FormatNumber(value);
      ASSERT_GE(text.size(), 2u);
      // The longest form is a sign, seven digits with a point, and a four-character exponent: 1 +
      // 8 + 4.
      ASSERT_LE(text.size(), 13u);
      ASSERT_EQ(text[0], sign != 0 ? '-' : ' ');
      const Shown shown = ReadDisplay(text);
      const Shown expected = ExpectedDisplay(value);
      ASSERT_EQ(shown.digits, expected.digits) << text;
      ASSERT_EQ(shown.point, expected.point) << text;
      ASSERT_EQ(shown.exponent_form, expected.exponent_form) << text;
    }
  }
}

}  // namespace
