#include "dialogue/conversion_dialogue.hpp"

#include <array>
#include <cstdint>

#include "console/line_input.hpp"
#include "console/screen_output.hpp"
#include "dialogue/conversion.hpp"
#include "lifecycle/error_report.hpp"

namespace {

struct DialogueValues {
  float arc_degrees;
  float arc_minutes;
  float arc_seconds;
  float hours;
  float minutes;
  float seconds;
  float finish_reply;
};
DialogueValues dialogue;

constexpr CountedText kEmpty = "";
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

constexpr int kYellow = 14;
constexpr int kLightGrey = 7;

// Where a report says the run stopped: each entry and the arithmetic has its own step.
enum DialogueStep : std::uint16_t {
  kHeadings = 0x0012,
  kDegreesEntry = 0x0046,
  kMinutesEntry = 0x0061,
  kSecondsEntry = 0x007C,
  kConversion = 0x0097,
  kResult = 0x00E8,
  kClosingEntry = 0x0152,
};

void EmptyLines(int count) {
  for (int i = 0; i < count; ++i) PrintText(kEmpty, ItemEnd::EndOfLine);
}

void Ask(DialogueStep step, CountedText prompt, float& target) {
  SetCodeLocation(step);
  const std::array<float*, 1> targets = {&target};
  InputNumbers(prompt, targets);
}

void PrintResultLine(float shown_seconds) {
  PrintText(kResultLeadIn, ItemEnd::Semicolon);
  PrintNumber(dialogue.hours, ItemEnd::Semicolon);
  PrintText(kHoursUnit, ItemEnd::Semicolon);
  PrintNumber(dialogue.minutes, ItemEnd::Semicolon);
  PrintText(kMinutesUnit, ItemEnd::Semicolon);
  PrintNumber(shown_seconds, ItemEnd::Semicolon);
  PrintText(kEmpty, ItemEnd::Semicolon);
  PrintText(kSecondsUnit, ItemEnd::Semicolon);
}

}  // namespace

void ResetDialogueValues() {
  dialogue = DialogueValues{};
}

void RunConversionDialogue() {
  SetCodeLocation(kHeadings);
  ClearScreen();
  EmptyLines(5);
  SetForeground(kYellow);
  PrintText(kTitle, ItemEnd::EndOfLine);
  EmptyLines(2);
  SetForeground(kLightGrey);
  PrintText(kEntryHeading, ItemEnd::EndOfLine);
  EmptyLines(1);
  dialogue.arc_degrees = 0;
  dialogue.arc_minutes = 0;
  dialogue.arc_seconds = 0;
  SetForeground(kYellow);
  Ask(kDegreesEntry, kDegreesPrompt, dialogue.arc_degrees);
  Ask(kMinutesEntry, kMinutesPrompt, dialogue.arc_minutes);
  Ask(kSecondsEntry, kSecondsPrompt, dialogue.arc_seconds);
  EmptyLines(2);

  // The console operations between the division and the carries leave the values
  // alone, so the whole conversion runs here; the screen order is unchanged.
  SetCodeLocation(kConversion);
  const TimeOfArc time =
      ConvertArcToTime(dialogue.arc_degrees, dialogue.arc_minutes, dialogue.arc_seconds);
  dialogue.hours = time.hours;
  dialogue.minutes = time.minutes;
  dialogue.seconds = time.seconds;

  SetCodeLocation(kResult);
  SetForeground(kLightGrey);
  PrintText(kResultHeading, ItemEnd::EndOfLine);
  SetForeground(kYellow);
  EmptyLines(1);
  PrintResultLine(time.shown_seconds);
  SetForeground(kLightGrey);
  EmptyLines(3);
  Ask(kClosingEntry, kClosingPrompt, dialogue.finish_reply);
}
