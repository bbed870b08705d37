/*
 * Builds the error line by appending catalogue texts, the module name and a hexadecimal address in
 * turn to one fixed buffer, whose length field marks where the next piece goes.
 */
#include "lifecycle/report_line.hpp"

#include "console/screen_texts.hpp"
#include "platform/error_numbers.hpp"

namespace {

constexpr std::uint8_t kIn = 8;
constexpr std::uint8_t kModule = 11;
constexpr std::uint8_t kAtAddress = 12;

void Append(ReportLine& line, CountedText text) {
  for (const char code : text) {
    // Characters past the 80th are dropped, so a long message shortens the line instead of
    // overrunning the buffer.
    if (line.length < sizeof line.text) line.text[line.length++] = code;
  }
}

void AppendHex(ReportLine& line, std::uint16_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  // Takes the highest four bits first and keeps leading zeros: 0x0012 gives "0012".
  for (int shift = 12; shift >= 0; shift -= 4) {
    const char digit = kDigits[(value >> shift) & 0xF];
    Append(line, CountedText(&digit, 1));
  }
}

}  // namespace

ReportLine NumberedErrorLine(int number, CodeLocation location) {
  // The range is tested before narrowing; otherwise 261 would wrap to 5 and show another error's
  // message.
  const std::uint8_t shown = number >= 1 && number <= 255
                                 ? static_cast<std::uint8_t>(number)
                                 : static_cast<std::uint8_t>(kUnprintableError);
  ReportLine line{};
  Append(line, ReportMessage(MessageGroup::NumberedError, shown));
  Append(line, ReportMessage(MessageGroup::ReportText, kIn));
  Append(line, ReportMessage(MessageGroup::ReportText, kModule));
  Append(line, kModuleName);
  Append(line, ReportMessage(MessageGroup::ReportText, kAtAddress));
  AppendHex(line, location.base);
  Append(line, ":");
  AppendHex(line, location.position);
  return line;
}
