// Any entry line of up to 255 bytes, read for one to three targets: no crash, the
// targets untouched unless the line is delivered, every delivered value a finite
// Single with a display text of 2 to 13 characters, the same outcome with a blank
// in front.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/number_format.hpp"
#include "console/number_parse.hpp"

namespace {

constexpr std::uint32_t kUntouched = 0x7FC12345;
constexpr std::size_t kLongestLine = 255;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t targets = 1 + data[0] % 3;
  std::size_t length = size - 1;
  if (length > kLongestLine) length = kLongestLine;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), length);

  float values[3];
  for (float& value : values) value = std::bit_cast<float>(kUntouched);
  const ParseStatus status = ParseNumberList(text, std::span<float>(values, targets));

  for (std::size_t i = 0; i < 3; ++i) {
    const auto bits = std::bit_cast<std::uint32_t>(values[i]);
    if (status != ParseStatus::Accepted || i >= targets) {
      Check(bits == kUntouched);
      continue;
    }
    Check((bits & 0x7F800000) != 0x7F800000);
    const std::size_t shown = FormatNumber(values[i]).size();
    Check(shown >= 2 && shown <= 13);
  }

  // Nothing is kept between calls, and blanks before the first item do not count.
  std::string blank_first = " ";
  blank_first += text;
  float again[3];
  Check(ParseNumberList(blank_first, std::span<float>(again, targets)) == status);
  if (status == ParseStatus::Accepted) {
    for (std::size_t i = 0; i < targets; ++i) {
      Check(std::bit_cast<std::uint32_t>(again[i]) == std::bit_cast<std::uint32_t>(values[i]));
    }
  }
  return 0;
}
