// Every intermediate stays an Extended; each value stored is rounded to Single
// once, so the Single rounding of each stored value feeds the next step.
#include "dialogue/conversion.hpp"

#include <bit>
#include <cstdint>

#include "arithmetic/fpu.hpp"

namespace {

constexpr float kDegreesPerHour = 15;
constexpr float kSixty = 60;
constexpr float kMinusSixty = -60;
constexpr float kOne = 1;
constexpr float kThousand = 1000;

Extended Wide(float value) {
  return WidenSingle(std::bit_cast<std::uint32_t>(value));
}

float Narrow(Extended value) {
  return std::bit_cast<float>(RoundToSingle(value));
}

// (value - FloorToWhole(value)) * 60 + carried
float FractionIntoNext(float value, float carried) {
  const Extended whole = Wide(value);
  return Narrow(Add(Multiply(Subtract(whole, FloorToWhole(whole)), Wide(kSixty)), Wide(carried)));
}

bool ReachesSixty(float value) {
  return Compare(Wide(value), Wide(kSixty)) >= 0;
}

}  // namespace

TimeOfArc ConvertArcToTime(float arc_degrees, float arc_minutes, float arc_seconds) {
  float hours = Narrow(Divide(Wide(arc_degrees), Wide(kDegreesPerHour)));
  float minutes = Narrow(Divide(Wide(arc_minutes), Wide(kDegreesPerHour)));
  float seconds = Narrow(Divide(Wide(arc_seconds), Wide(kDegreesPerHour)));

  minutes = FractionIntoNext(hours, minutes);
  seconds = FractionIntoNext(minutes, seconds);
  hours = Narrow(FloorToWhole(Wide(hours)));
  minutes = Narrow(FloorToWhole(Wide(minutes)));

  // One carry each, seconds first: larger values are left as they are.
  if (ReachesSixty(seconds)) {
    seconds = Narrow(Add(Wide(seconds), Wide(kMinusSixty)));
    minutes = Narrow(Add(Wide(minutes), Wide(kOne)));
  }
  if (ReachesSixty(minutes)) {
    minutes = Narrow(Add(Wide(minutes), Wide(kMinusSixty)));
    hours = Narrow(Add(Wide(hours), Wide(kOne)));
  }

  // Cut to three decimals toward minus infinity; seconds itself stays as it is.
  const float shown_seconds =
      Narrow(Divide(FloorToWhole(Multiply(Wide(seconds), Wide(kThousand))), Wide(kThousand)));
  return {hours, minutes, seconds, shown_seconds};
}
