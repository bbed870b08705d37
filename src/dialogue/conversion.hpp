// Degrees, minutes and seconds of arc to hours, minutes and seconds of time at
// 15 degrees to the hour, with every intermediate in the extended format and one
// rounding to Single at each store.
#pragma once

struct TimeOfArc {
  float hours;
  float minutes;
  float seconds;        // as stored after the carries
  float shown_seconds;  // seconds cut to three decimals toward minus infinity
};

TimeOfArc ConvertArcToTime(float arc_degrees, float arc_minutes, float arc_seconds);
