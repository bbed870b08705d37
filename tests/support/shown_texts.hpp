// The program's texts as the tests look for them in its output and on its screen, taken
// from the one place that holds them rather than copied.
#pragma once

#include <cstdint>
#include <string>

#include "console/screen_texts.hpp"

// A catalogue row's text; its key is one the program has.
inline std::string Message(MessageGroup group, std::uint8_t number) {
  return std::string(*LookupMessage(group, number));
}

inline const std::string kRedoFromStartText = Message(MessageGroup::ReportText, 0);
inline const std::string kReturnPromptText = Message(MessageGroup::ReportText, 7);
inline const std::string kBreakText = Message(MessageGroup::ReportText, 13);

// The result line for the numbers in their display form (a sign place before, a space
// after: " 3 ").
inline std::string ResultLine(const std::string& hours, const std::string& minutes,
                              const std::string& seconds) {
  return std::string(kResultLeadIn) + hours + std::string(kHoursUnit) + minutes +
         std::string(kMinutesUnit) + seconds + std::string(kSecondsUnit);
}

// A numbered-error report's line up to its location.
inline std::string ReportLead(std::uint8_t number) {
  return Message(MessageGroup::NumberedError, number) + Message(MessageGroup::ReportText, 8) +
         Message(MessageGroup::ReportText, 11) + std::string(kModuleName) +
         Message(MessageGroup::ReportText, 12);
}

// The column (from 1) that follows a text written from a row's first column, so that no
// test works a cursor's place out from a text's length by hand.
inline int ColumnAfter(const std::string& text) {
  return static_cast<int>(text.size()) + 1;
}

// A text as a screen row shows it: the terminal keeps no trailing spaces.
inline std::string RowText(CountedText text) {
  return std::string(text.substr(0, text.find_last_not_of(' ') + 1));
}

// A text without the spaces around it, which may reach a terminal as cursor moves.
inline std::string Landmark(CountedText text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == CountedText::npos ? "" : RowText(text.substr(first));
}

// The function-key label row of a screen so wide, as a screen row shows it.
inline std::string KeyLabelRow(int width = 80) {
  std::string row;
  for (int column = 1; column <= width; ++column) row += KeyLabelAt(column, width);
  return RowText(row);
}
