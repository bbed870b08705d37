// The whole program with standard input and output redirected to files: the exact
// bytes it writes.
#include <gtest/gtest.h>

#include <string>

#include "program_runs.hpp"
#include "tests/support/shown_texts.hpp"

namespace {

// Stands ahead of kHeadings, which is built from it: strings at namespace scope in one file are
// initialised in the order they are written.
const std::string kBreak = "\r\n";

std::string Lines(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += kBreak;
  return lines;
}

// Everything a run writes before the degrees prompt.
const std::string kHeadings = Lines(5) + std::string(kTitle) + kBreak + Lines(2) +
                              std::string(kEntryHeading) + kBreak + Lines(1);
const std::string kDegrees(kDegreesPrompt);
const std::string kMinutes(kMinutesPrompt);
const std::string kSeconds(kSecondsPrompt);
const std::string kClosing(kClosingPrompt);

// The numbers come with their blanks, as in " 3 ", and go to ResultLine unchanged. The closing
// prompt is left out, so callers add kClosing.
std::string ResultPart(const std::string& hours, const std::string& minutes,
                       const std::string& seconds) {
  return Lines(2) + std::string(kResultHeading) + kBreak + Lines(1) +
         ResultLine(hours, minutes, seconds) + Lines(3);
}

// Four upper-case hexadecimal digits, a colon and four more, as in 0000:0058; lower case fails.
// The size is tested first, so that text[4] exists.
bool IsLocation(const std::string& text) {
  if (text.size() != 9 || text[4] != ':') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i != 4 && std::string("0123456789ABCDEF").find(text[i]) == std::string::npos) return false;
  }
  return true;
}

// The report line of error 62; where it stands in the program is not fixed here.
void ExpectEndsWithInputPastEnd(const std::string& output, const std::string& before) {
  // The report brings its own line break, so before must stop right at the prompt.
  const std::string report = "\r\n" + ReportLead(62);
  // 9 is the location and 2 the closing line break. A wrong size returns here, before substr could
  // be given a start beyond the end and throw.
  ASSERT_EQ(output.size(), before.size() + report.size() + 9 + 2) << output;
  EXPECT_EQ(output.substr(0, before.size()), before);
  EXPECT_EQ(output.substr(before.size(), report.size()), report);
  EXPECT_TRUE(IsLocation(output.substr(before.size() + report.size(), 9))) << output;
  EXPECT_EQ(output.substr(output.size() - 2), kBreak);
}

// 45 degrees, 30 minutes and 15 seconds, each divided by 15, give 3, 2 and 1. The line feeds leave
// no trace in the next entry.
TEST(RedirectedRun, FullRunWithLinesEndedInCarriageReturnAndLineFeed) {
  const RedirectedRun run = RunRedirected("45\r\n30\r\n15\r\n\r\n");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, kHeadings + kDegrees + "45" + kBreak + kMinutes + "30" + kBreak + kSeconds +
                            "15" + kBreak + ResultPart(" 3 ", " 2 ", " 1 ") + kClosing + kBreak);
}

TEST(RedirectedRun, RefusedEntriesAreAskedAgain) {
  const RedirectedRun run = RunRedirected("abc\r1E39\r1.5%\r15\r0\r0\r\r");
  EXPECT_EQ(run.exit_code, 0);
  // Starts with a line break of its own, so a blank row follows the refused entry or the message.
  const std::string redo = kBreak + kRedoFromStartText + kBreak;
  EXPECT_EQ(run.output, kHeadings + kDegrees + "abc" + kBreak + redo +  //
                            kDegrees + "1E39" + kBreak + kBreak +
                            Message(MessageGroup::NumberedError, 6) + redo +  //
                            kDegrees + "1.5%" + kBreak + kBreak +
                            Message(MessageGroup::NumberedError, 13) + redo +  //
                            kDegrees + "15" + kBreak + kMinutes + "0" + kBreak + kSeconds + "0" +
                            kBreak + ResultPart(" 1 ", " 0 ", " 0 ") + kClosing + kBreak);
}

// 127 / 15 = 8.4666..., shown cut to 8.466. Tab fills the entry to eight columns. The literals are
// split where a digit would otherwise join the hexadecimal escape before it.
TEST(RedirectedRun, EditingKeysActOnTheTextBeforeItIsWritten) {
  // Backspace; Esc; Home, Ctrl+R (insert), End and Tab.
  const RedirectedRun run = RunRedirected(
      "19\b5\r"
      "99\x1b"
      "0\r\n"
      "27\x0b\x12"
      "1\x0e\t\r"
      "\r");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, kHeadings + kDegrees + "15" + kBreak + kMinutes + "0" + kBreak + kSeconds +
                            "127     " + kBreak + ResultPart(" 1 ", " 0 ", " 8.466 ") + kClosing +
                            kBreak);
}

TEST(RedirectedRun, FileOfTwoLinesEndsWithInputPastEnd) {
  const RedirectedRun run = RunRedirected("15\r\n0\r\n");
  EXPECT_EQ(run.exit_code, 0);
  ExpectEndsWithInputPastEnd(
      run.output, kHeadings + kDegrees + "15" + kBreak + kMinutes + "0" + kBreak + kSeconds);
}

// Without a carriage return no entry is ever completed, so not even the digits are written after
// the prompt.
TEST(RedirectedRun, LinesEndedInLineFeedAloneRunTogether) {
  const RedirectedRun run = RunRedirected("15\n0\n0\n");
  EXPECT_EQ(run.exit_code, 0);
  ExpectEndsWithInputPastEnd(run.output, kHeadings + kDegrees);
}

TEST(RedirectedRun, EmptyInputEndsAtTheFirstPrompt) {
  const RedirectedRun run = RunRedirected("");
  EXPECT_EQ(run.exit_code, 0);
  ExpectEndsWithInputPastEnd(run.output, kHeadings + kDegrees);
}

// The unfinished 12 is not written, and the 99 after the break is never asked for.
TEST(RedirectedRun, ByteThreeIsABreak) {
  const RedirectedRun run = RunRedirected(
      "15\r12\x03"
      "99\r");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, kHeadings + kDegrees + "15" + kBreak + kMinutes + kBreakText);
}

}  // namespace
