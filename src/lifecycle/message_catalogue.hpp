// The fixed texts of the reports, the entries and start-up, keyed group x 256 + number.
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
