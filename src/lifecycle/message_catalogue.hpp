// The fixed texts of the reports, the entries and start-up, keyed group x 256 + number.
// A report shows "Unprintable error" where a key has no row.
#pragma once

#include <cstdint>
#include <optional>

#include "console/counted_text.hpp"

enum class MessageGroup : std::uint8_t {
  NumberedError = 0x10,
  ReportText = 0x80,
  StartupFailure = 0x98,
};

std::optional<CountedText> LookupMessage(MessageGroup group, std::uint8_t number);
// The text a report shows for a key: its row, or NumberedError 255 when it has none.
CountedText ReportMessage(MessageGroup group, std::uint8_t number);
