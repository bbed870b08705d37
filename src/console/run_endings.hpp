// The endings that the console and the dialogue run into but do not make: a numbered
// run-time error, a break typed at an entry, and the step that a report names. They are
// declared here and defined by lifecycle (lifecycle/error_report.cpp), which owns the
// endings, so the console never names the room that drives it. What their path adds
// neither allocates nor uses stdio: a fault outside the dialogue's recovery point
// reports from inside the signal handler.
#pragma once

#include <cstdint>

// Also the device-error handler: a report that cannot itself be written ends the run
// without another.
[[noreturn]] void RaiseRunTimeError(int number);
[[noreturn]] void EndOnBreak();

// The step of the dialogue that the next error would be reported at.
void SetCodeLocation(std::uint16_t position);
