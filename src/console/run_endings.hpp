// The endings that the console and the dialogue run into but do not make: a numbered
// run-time error, a break typed at an entry, and the step that a report names.
// Lifecycle, which owns the endings, installs them at start-up, so the console never
// names the room that drives it. What their path adds neither allocates nor uses
// stdio: a fault outside the dialogue's recovery point reports from inside the signal
// handler.
#pragma once

#include <cstdint>

// The two endings do not return; should one, or should none be installed, the terminal
// is given back and the process ends.
struct RunEndings {
  void (*run_time_error)(int number);
  void (*break_typed)();
  void (*step_reached)(std::uint16_t position);
};
void SetRunEndings(const RunEndings& endings);

// Also the device-error handler: a report that cannot itself be written ends the run
// without another.
[[noreturn]] void RaiseRunTimeError(int number);
[[noreturn]] void EndOnBreak();

// The step of the dialogue that the next error would be reported at.
void SetCodeLocation(std::uint16_t position);
