#include "dialogue/conversion_dialogue.hpp"

#include <array>
#include <cstdint>

#include "console/line_input.hpp"
#include "console/run_endings.hpp"
#include "console/screen_output.hpp"
#include "console/screen_texts.hpp"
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
  float shown_seconds;  // the seconds as the result line shows them; seconds stays as stored
};
DialogueValues dialogue;

using DialogueValue = float DialogueValues::*;

enum class Call : std::uint8_t { Clear, Colour, Print, Number, Ask, Convert, ZeroEntries };

// One step of the dialogue; what its call does not use keeps its default.
struct Step {
  Call call;
  CountedText text = kEmptyText;
  ItemEnd end = ItemEnd::Semicolon;
  int colour = 0;
  DialogueValue value = nullptr;
};

constexpr int kYellow = 14;
constexpr int kLightGrey = 7;

constexpr Step kClear = {.call = Call::Clear};
constexpr Step kEmptyLine = {.call = Call::Print, .end = ItemEnd::EndOfLine};
constexpr Step kZeroEntries = {.call = Call::ZeroEntries};
constexpr Step kConvert = {.call = Call::Convert};

constexpr Step Colour(int colour) {
  return {.call = Call::Colour, .colour = colour};
}

constexpr Step Line(CountedText text) {
  return {.call = Call::Print, .text = text, .end = ItemEnd::EndOfLine};
}

constexpr Step Item(CountedText text) {
  return {.call = Call::Print, .text = text};
}

constexpr Step Number(DialogueValue value) {
  return {.call = Call::Number, .value = value};
}

constexpr Step Ask(CountedText prompt, DialogueValue target) {
  return {.call = Call::Ask, .text = prompt, .value = target};
}

// The whole dialogue, one row per step in calling order.
constexpr Step kDialogue[] = {
    kClear,
    kEmptyLine,
    kEmptyLine,
    kEmptyLine,
    kEmptyLine,
    kEmptyLine,
    Colour(kYellow),
    Line(kTitle),
    kEmptyLine,
    kEmptyLine,
    Colour(kLightGrey),
    Line(kEntryHeading),
    kEmptyLine,
    kZeroEntries,
    Colour(kYellow),
    Ask(kDegreesPrompt, &DialogueValues::arc_degrees),
    Ask(kMinutesPrompt, &DialogueValues::arc_minutes),
    Ask(kSecondsPrompt, &DialogueValues::arc_seconds),
    kEmptyLine,
    kEmptyLine,
    // The console operations between the division and the carries leave the values
    // alone, so the whole conversion runs here; the screen order is unchanged.
    kConvert,
    Colour(kLightGrey),
    Line(kResultHeading),
    Colour(kYellow),
    kEmptyLine,
    Item(kResultLeadIn),
    Number(&DialogueValues::hours),
    Item(kHoursUnit),
    Number(&DialogueValues::minutes),
    Item(kMinutesUnit),
    Number(&DialogueValues::shown_seconds),
    Item(kEmptyText),
    Item(kSecondsUnit),
    Colour(kLightGrey),
    kEmptyLine,
    kEmptyLine,
    kEmptyLine,
    Ask(kClosingPrompt, &DialogueValues::finish_reply),
};

// Where a report says the run stopped: every step but the zeroing is a call site of
// its own, at the point its call returns to, ascending in calling order; the
// conversion, the dialogue's own arithmetic, has one too.
constexpr std::uint16_t kFirstSite = 0x0012;
constexpr std::uint16_t kCallLength = 5;

void Convert() {
  const TimeOfArc time =
      ConvertArcToTime(dialogue.arc_degrees, dialogue.arc_minutes, dialogue.arc_seconds);
  dialogue.hours = time.hours;
  dialogue.minutes = time.minutes;
  dialogue.seconds = time.seconds;
  dialogue.shown_seconds = time.shown_seconds;
}

void Perform(const Step& step) {
  switch (step.call) {
    case Call::Clear:
      ClearScreen();
      return;
    case Call::Colour:
      SetForeground(step.colour);
      return;
    case Call::Print:
      PrintText(step.text, step.end);
      return;
    case Call::Number:
      PrintNumber(dialogue.*step.value, step.end);
      return;
    case Call::Ask: {
      const std::array<float*, 1> targets = {&(dialogue.*step.value)};
      InputNumbers(step.text, targets);
      return;
    }
    case Call::Convert:
      Convert();
      return;
    case Call::ZeroEntries:
      dialogue.arc_degrees = 0;
      dialogue.arc_minutes = 0;
      dialogue.arc_seconds = 0;
      return;
  }
}

}  // namespace

void ResetDialogueValues() {
  dialogue = DialogueValues{};
}

void RunConversionDialogue() {
  std::uint16_t site = kFirstSite;
  for (const Step& step : kDialogue) {
    if (step.call != Call::ZeroEntries) {
      SetCodeLocation(site);
      site += kCallLength;
    }
    Perform(step);
  }
}
