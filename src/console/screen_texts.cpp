/*
 * Finds message texts by group and number in one constant table. Both are packed into a single
 * key, and lookups walk the rows until the key or the end mark turns up. The order of the rows,
 * and the match between error names and error rows, are checked at compile time, so a new error
 * number needs its name, its case in IsNamed and its row together.
 */
#include "console/screen_texts.hpp"

namespace {

struct MessageRow {
  std::uint16_t key;
  CountedText text;
};

// The group fills the high byte and the number the low one, so keys cannot collide: ReportText 7
// is 0x80 * 256 + 7 = 0x8007.
constexpr std::uint16_t Key(MessageGroup group, std::uint8_t number) {
  return static_cast<std::uint16_t>(static_cast<unsigned>(group) * 256 + number);
}

// Lies above every key of the groups in use, the highest being 0x98FF, so it can close an
// ascending table.
constexpr std::uint16_t kEndMark = 0xFFFF;

// Group after group, numbers ascending within a group, closed by the end mark.
constexpr MessageRow kMessageCatalogue[] = {
    {Key(MessageGroup::NumberedError, kIllegalFunctionCall), "Illegal function call"},
    {Key(MessageGroup::NumberedError, kOverflow), "Overflow"},
    {Key(MessageGroup::NumberedError, kDivisionByZero), "Division by zero"},
    {Key(MessageGroup::NumberedError, kTypeMismatch), "Type mismatch"},
    {Key(MessageGroup::NumberedError, kDeviceTimeout), "Device timeout"},
    {Key(MessageGroup::NumberedError, kDeviceFault), "Device fault"},
    {Key(MessageGroup::NumberedError, kOutOfPaper), "Out of paper"},
    {Key(MessageGroup::NumberedError, kDeviceIoError), "Device I/O error"},
    {Key(MessageGroup::NumberedError, kInputPastEndOfFile), "Input past end of file"},
    {Key(MessageGroup::NumberedError, kDeviceUnavailable), "Device unavailable"},
    {Key(MessageGroup::NumberedError, kPermissionDenied), "Permission denied"},
    {Key(MessageGroup::NumberedError, kDiskNotReady), "Disk not ready"},
    {Key(MessageGroup::NumberedError, kDiskMediaError), "Disk-media error"},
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
    // Equal keys fail as well as descending ones, so a duplicate row stops the build.
    if (kMessageCatalogue[i - 1].key >= kMessageCatalogue[i].key) return false;
  }
  return true;
}
static_assert(InCatalogueOrder(), "rows ascend by key and the end mark closes the table");

// The switch lists every name: -Wswitch, an error here in every build, finds one left out.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
constexpr bool IsNamed(ErrorNumber number) {
  switch (number) {
    case kIllegalFunctionCall:
    case kOverflow:
    case kDivisionByZero:
    case kTypeMismatch:
    case kDeviceTimeout:
    case kDeviceFault:
    case kOutOfPaper:
    case kDeviceIoError:
    case kInputPastEndOfFile:
    case kDeviceUnavailable:
    case kPermissionDenied:
    case kDiskNotReady:
    case kDiskMediaError:
    case kUnprintableError:
      return true;
  }
  // Reached by values cast from numbers without a name. A default label in the switch would give
  // the same answer but silence -Wswitch for a forgotten name.
  return false;
}
#pragma GCC diagnostic pop

constexpr bool HasRow(MessageGroup group, std::uint8_t number) {
  for (const MessageRow& row : kMessageCatalogue) {
    if (row.key == Key(group, number)) return true;
  }
  return false;
}

// A numbered error has a row exactly where its number has a name.
constexpr bool NamesAgreeWithCatalogue() {
  // The counter is wider than a byte because a std::uint8_t would wrap from 255 to 0 and never end
  // the loop.
  for (unsigned number = 0; number < 256; ++number) {
    const auto named = static_cast<std::uint8_t>(number);
    if (IsNamed(static_cast<ErrorNumber>(named)) != HasRow(MessageGroup::NumberedError, named)) {
      return false;
    }
  }
  return true;
}
static_assert(NamesAgreeWithCatalogue(),
              "every error number's name has its row, and no row lacks a name");

}  // namespace

std::optional<CountedText> LookupMessage(MessageGroup group, std::uint8_t number) {
  const std::uint16_t key = Key(group, number);
  for (const MessageRow& row : kMessageCatalogue) {
    // Stopping here keeps the mark's own empty text from being returned as a message, even for a
    // key equal to the mark.
    if (row.key == kEndMark) break;
    if (row.key == key) return row.text;
  }
  return std::nullopt;
}

CountedText ReportMessage(MessageGroup group, std::uint8_t number) {
  const std::optional<CountedText> text = LookupMessage(group, number);
  if (text) return *text;
  // The dereference needs no test: kUnprintableError is a named number, and
  // NamesAgreeWithCatalogue guarantees a row for each of those.
  return *LookupMessage(MessageGroup::NumberedError, kUnprintableError);
}
