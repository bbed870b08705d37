#include "dialogue/conversion_dialogue.hpp"

#include <array>
#include <cstdint>

#include "console/line_input.hpp"
#include "console/run_endings.hpp"
#include "console/screen_output.hpp"
#include "dialogue/conversion.hpp"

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

// Where a report says the run stopped: each console operation and each entry is a
// call site of its own, at the point its call returns to, ascending in calling order;
// the dialogue's own arithmetic has one more.
constexpr std::uint16_t kCallLength = 5;
constexpr std::uint16_t kConversion = 0x0071;

void Clear(std::uint16_t site) {
  SetCodeLocation(site);
  ClearScreen();
}

void Colour(std::uint16_t site, int colour) {
  SetCodeLocation(site);
  SetForeground(colour);
}

void Print(std::uint16_t site, CountedText text, ItemEnd end) {
  SetCodeLocation(site);
  PrintText(text, end);
}

void Number(std::uint16_t site, float value) {
  SetCodeLocation(site);
  PrintNumber(value, ItemEnd::Semicolon);
}

// One empty print item each, from first_site on.
void EmptyLines(std::uint16_t first_site, int count) {
  for (int i = 0; i < count; ++i) {
    Print(static_cast<std::uint16_t>(first_site + i * kCallLength), kEmpty, ItemEnd::EndOfLine);
  }
}

void Ask(std::uint16_t site, CountedText prompt, float& target) {
  SetCodeLocation(site);
  const std::array<float*, 1> targets = {&target};
  InputNumbers(prompt, targets);
}

void PrintResultLine(float shown_seconds) {
  Print(0x008A, kResultLeadIn, ItemEnd::Semicolon);
  Number(0x008F, dialogue.hours);
  Print(0x0094, kHoursUnit, ItemEnd::Semicolon);
  Number(0x0099, dialogue.minutes);
  Print(0x009E, kMinutesUnit, ItemEnd::Semicolon);
  Number(0x00A3, shown_seconds);
  Print(0x00A8, kEmpty, ItemEnd::Semicolon);
  Print(0x00AD, kSecondsUnit, ItemEnd::Semicolon);
}

}  // namespace

void ResetDialogueValues() {
  dialogue = DialogueValues{};
}

void RunConversionDialogue() {
  Clear(0x0012);
  EmptyLines(0x0017, 5);
  Colour(0x0030, kYellow);
  Print(0x0035, kTitle, ItemEnd::EndOfLine);
  EmptyLines(0x003A, 2);
  Colour(0x0044, kLightGrey);
  Print(0x0049, kEntryHeading, ItemEnd::EndOfLine);
  EmptyLines(0x004E, 1);
  dialogue.arc_degrees = 0;
  dialogue.arc_minutes = 0;
  dialogue.arc_seconds = 0;
  Colour(0x0053, kYellow);
  Ask(0x0058, kDegreesPrompt, dialogue.arc_degrees);
  Ask(0x005D, kMinutesPrompt, dialogue.arc_minutes);
  Ask(0x0062, kSecondsPrompt, dialogue.arc_seconds);
  EmptyLines(0x0067, 2);

  // The console operations between the division and the carries leave the values
  // alone, so the whole conversion runs here; the screen order is unchanged.
  SetCodeLocation(kConversion);
  const TimeOfArc time =
      ConvertArcToTime(dialogue.arc_degrees, dialogue.arc_minutes, dialogue.arc_seconds);
  dialogue.hours = time.hours;
  dialogue.minutes = time.minutes;
  dialogue.seconds = time.seconds;

  Colour(0x0076, kLightGrey);
  Print(0x007B, kResultHeading, ItemEnd::EndOfLine);
  Colour(0x0080, kYellow);
  EmptyLines(0x0085, 1);
  PrintResultLine(time.shown_seconds);
  Colour(0x00B2, kLightGrey);
  EmptyLines(0x00B7, 3);
  Ask(0x00C6, kClosingPrompt, dialogue.finish_reply);
}
