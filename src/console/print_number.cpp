// A number item is its display text and one blank, placed as a text item is; kept
// apart so that the text items link without the number formatting.
#include <string>

#include "console/number_format.hpp"
#include "console/screen_output.hpp"

void PrintNumber(float value, ItemEnd end) {
  const std::string item = FormatNumber(value) + ' ';
  PrintText(item, end);
}
