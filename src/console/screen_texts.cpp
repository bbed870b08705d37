#include "console/screen_texts.hpp"

namespace {

struct MessageRow {
  std::uint16_t key;
  CountedText text;
};

constexpr std::uint16_t Key(MessageGroup group, std::uint8_t number) {
  return static_cast<std::uint16_t>(static_cast<unsigned>(group) * 256 + number);
}

constexpr std::uint16_t kEndMark = 0xFFFF;
constexpr std::uint8_t kUnprintableError = 255;

// Group after group, numbers ascending within a group, closed by the end mark.
constexpr MessageRow kMessageCatalogue[] = {
    {Key(MessageGroup::NumberedError, 5), "Illegal function call"},
    {Key(MessageGroup::NumberedError, 6), "Overflow"},
    {Key(MessageGroup::NumberedError, 11), "Division by zero"},
    {Key(MessageGroup::NumberedError, 13), "Type mismatch"},
    {Key(MessageGroup::NumberedError, 24), "Device timeout"},
    {Key(MessageGroup::NumberedError, 25), "Device fault"},
    {Key(MessageGroup::NumberedError, 27), "Out of paper"},
    {Key(MessageGroup::NumberedError, 57), "Device I/O error"},
    {Key(MessageGroup::NumberedError, 62), "Input past end of file"},
    {Key(MessageGroup::NumberedError, 68), "Device unavailable"},
    {Key(MessageGroup::NumberedError, 70), "Permission denied"},
    {Key(MessageGroup::NumberedError, 71), "Disk not ready"},
    {Key(MessageGroup::NumberedError, 72), "Disk-media error"},
    {Key(MessageGroup::NumberedError, kUnprintableError), "Unprintable error"},
    {Key(MessageGroup::ReportText, 0), "Redo from start"},
    {Key(MessageGroup::ReportText, 7), "Hit any key to return to system"},
    {Key(MessageGroup::ReportText, 8), " in "},
    {Key(MessageGroup::ReportText, 11), "module "},
    {Key(MessageGroup::ReportText, 12), " at address "},
    {Key(MessageGroup::ReportText, 13), "*Break*"},
    {Key(MessageGroup::StartupFailure, 0), "Requires DOS 2.10 or later"},
    {kEndMark, ""},
};

constexpr bool InCatalogueOrder() {
  for (std::size_t i = 1; i < std::size(kMessageCatalogue); ++i) {
    if (kMessageCatalogue[i - 1].key >= kMessageCatalogue[i].key) return false;
  }
  return true;
}
static_assert(InCatalogueOrder(), "rows ascend by key and the end mark closes the table");

}  // namespace

std::optional<CountedText> LookupMessage(MessageGroup group, std::uint8_t number) {
  const std::uint16_t key = Key(group, number);
  for (const MessageRow& row : kMessageCatalogue) {
    if (row.key == kEndMark) break;
    if (row.key == key) return row.text;
  }
  return std::nullopt;
}

CountedText ReportMessage(MessageGroup group, std::uint8_t number) {
  const std::optional<CountedText> text = LookupMessage(group, number);
  if (text) return *text;
  return *LookupMessage(MessageGroup::NumberedError, kUnprintableError);
}
