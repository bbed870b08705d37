// Start-up, the one run of the dialogue, and the normal end, which every other
// ending of the run leaves through as well.
#pragma once

[[noreturn]] void StartProgram();
// Prints nothing, gives the terminal and the arithmetic environment back, exit code 0.
[[noreturn]] void EndProgram();

// The start-up failure report ("Requires DOS 2.10 or later"). This system has no
// version that could be too old, so no run calls it; it keeps the report's form.
[[noreturn]] void EndOnStartupFailure();
