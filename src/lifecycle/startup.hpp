// Start-up and the one run of the dialogue, which ends through the normal end
// (lifecycle/program_end.hpp).
#pragma once

[[noreturn]] void StartProgram();

// The start-up failure report ("Requires DOS 2.10 or later"). This system has no
// version that could be too old, so no run calls it; it keeps the report's form.
[[noreturn]] void EndOnStartupFailure();
