/*
 * Checks the message catalogue against a table of its rows, in both directions. Each row of kRows
 * must be found by LookupMessage, whose result can be empty, and by ReportMessage, whose result is
 * always a text. A sweep over all 256 numbers of the three groups then shows that no other key is
 * found. The last test covers the text that ReportMessage falls back on.
 */
#include "console/screen_texts.hpp"

#include <gtest/gtest.h>

namespace {

struct Row {
  MessageGroup group;
  int number;
  CountedText text;
};

// The sweep below takes this table as the full list of keys, so a row added to the catalogue has
// to be added here and counted in the 21 expected there.
constexpr Row kRows[] = {
    {MessageGroup::NumberedError, 5, "Illegal function call"},
    {MessageGroup::NumberedError, 6, "Overflow"},
    {MessageGroup::NumberedError, 11, "Division by zero"},
    {MessageGroup::NumberedError, 13, "Type mismatch"},
    {MessageGroup::NumberedError, 24, "Device timeout"},
    {MessageGroup::NumberedError, 25, "Device fault"},
    {MessageGroup::NumberedError, 27, "Out of paper"},
    {MessageGroup::NumberedError, 57, "Device I/O error"},
    {MessageGroup::NumberedError, 62, "Input past end of file"},
    {MessageGroup::NumberedError, 68, "Device unavailable"},
    {MessageGroup::NumberedError, 70, "Permission denied"},
    {MessageGroup::NumberedError, 71, "Disk not ready"},
    {MessageGroup::NumberedError, 72, "Disk-media error"},
    {MessageGroup::NumberedError, 255, "Unprintable error"},
    {MessageGroup::ReportText, 0, "Redo from start"},
    {MessageGroup::ReportText, 7, "Hit any key to return to system"},
    {MessageGroup::ReportText, 8, " in "},
    {MessageGroup::ReportText, 11, "module "},
    {MessageGroup::ReportText, 12, " at address "},
    {MessageGroup::ReportText, 13, "*Break*"},
    {MessageGroup::StartupFailure, 0, "Requires DOS 2.10 or later"},
};

TEST(MessageCatalogue, EveryRowIsFoundByItsKey) {
  for (const Row& row : kRows) {
    const auto text = LookupMessage(row.group, static_cast<std::uint8_t>(row.number));
    // Fatal on purpose: the next check dereferences the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(text.has_value()) << static_cast<int>(row.group) << "/" << row.number;
    EXPECT_EQ(*text, row.text);
    EXPECT_EQ(ReportMessage(row.group, static_cast<std::uint8_t>(row.number)), row.text);
  }
}

// Every key of the three groups that has no row finds nothing: the whole key counts,
// so a number of one group is not found in another.
TEST(MessageCatalogue, KeysWithoutARowFindNothing) {
  int found = 0;
  for (const MessageGroup group :
       {MessageGroup::NumberedError, MessageGroup::ReportText, MessageGroup::StartupFailure}) {
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
    for (int number = 0; number < 256; ++number) {
      const auto text = LookupMessage(group, static_cast<std::uint8_t>(number));
      bool listed = false;
      for (const Row& row : kRows) listed |= row.group == group && row.number == number;
      EXPECT_EQ(text.has_value(), listed) << static_cast<int>(group) << "/" << number;
      found += text.has_value() ? 1 : 0;
    }
  }
  // 14 numbered errors, 6 report texts and 1 start-up failure.
  EXPECT_EQ(found, 21);
  // Numbers 5 and 255 both have rows under NumberedError, so a hit here would mean that the group
  // was ignored.
  EXPECT_FALSE(LookupMessage(static_cast<MessageGroup>(0x00), 5).has_value());
  EXPECT_FALSE(LookupMessage(static_cast<MessageGroup>(0xFF), 0xFF).has_value());
}

TEST(MessageCatalogue, AReportShowsUnprintableErrorForAKeyWithoutARow) {
  EXPECT_EQ(ReportMessage(MessageGroup::NumberedError, 1), "Unprintable error");
  EXPECT_EQ(ReportMessage(MessageGroup::NumberedError, 200), "Unprintable error");
  EXPECT_EQ(ReportMessage(MessageGroup::ReportText, 5), "Unprintable error");
  EXPECT_EQ(ReportMessage(static_cast<MessageGroup>(0xFF), 0xFF), "Unprintable error");
}

}  // namespace
