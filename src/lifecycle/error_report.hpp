// The endings other than the normal one: the numbered run-time error report and the
// break ending, and the step of the dialogue that a report names. What this module
// adds to their path neither allocates nor uses stdio, since a fault outside the
// dialogue's recovery point reports from inside the signal handler.
#pragma once

#include <cstdint>

// Also the device-error handler: a report that cannot itself be written ends the run
// without another.
[[noreturn]] void RaiseRunTimeError(int number);
[[noreturn]] void EndOnBreak();

// The step of the dialogue that the next error would be reported at.
void SetCodeLocation(std::uint16_t position);
