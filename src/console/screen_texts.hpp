// Every text the program shows, in one place: the dialogue's screen and the message
// catalogue of the entries, the reports and start-up. It sits in the console, the
// lowest room that shows text, so that line entry, the dialogue and lifecycle all reach it.
#pragma once

#include <cstdint>
#include <optional>

#include "console/counted_text.hpp"
#include "platform/error_numbers.hpp"

// The dialogue's screen, top to bottom.
constexpr CountedText kEmptyText = "";
constexpr CountedText kTitle = "          CONVERSION LONGITUD DE GRADOS A HORAS";
constexpr CountedText kEntryHeading = "          VALOR EN GRADOS, MINUTOS y SEGUNDOS DE ARCO ";
constexpr CountedText kDegreesPrompt = "          grados..... ";
constexpr CountedText kMinutesPrompt = "          minutos.... ";
constexpr CountedText kSecondsPrompt = "          segundos... ";
constexpr CountedText kResultHeading = "          VALOR EN HORAS, MINUTOS y SEGUNDOS DE TIEMPO ";
constexpr CountedText kResultLeadIn = "         ";
constexpr CountedText kHoursUnit = "Hs.   ";
constexpr CountedText kMinutesUnit = "Min.   ";
constexpr CountedText kSecondsUnit = "Sec.";
constexpr CountedText kClosingPrompt = "                          press ENTER to finish";

// The function-key label row, at a column (from 1) of a screen so wide: each key's
// number at the start of its slot, a space elsewhere.
constexpr int kKeyLabelSlotWidth = 8;
constexpr char KeyLabelAt(int column, int width) {
  const int slot = (column - 1) / kKeyLabelSlotWidth + 1;
  const int place = (column - 1) % kKeyLabelSlotWidth;
  if (slot > width / kKeyLabelSlotWidth) return ' ';
  if (slot >= 10 && place < 2) return static_cast<char>('0' + (place == 0 ? slot / 10 : slot % 10));
  return slot < 10 && place == 0 ? static_cast<char>('0' + slot) : ' ';
}

// The program's main module as a numbered-error report names it: eight characters.
constexpr CountedText kModuleName = "ZEPHORIN";

// The catalogue, keyed group x 256 + number. A report shows "Unprintable error" where a
// key has no row.
enum class MessageGroup : std::uint8_t {
  NumberedError = 0x10,
  ReportText = 0x80,
  StartupFailure = 0x98,
};

std::optional<CountedText> LookupMessage(MessageGroup group, std::uint8_t number);
// The text a report shows for a key: its row, or NumberedError 255 when it has none.
CountedText ReportMessage(MessageGroup group, std::uint8_t number);
