// The normal end of a run, which every other ending of the run leaves through as well:
// the reports after they are written, start-up after the dialogue.
#pragma once

// Prints nothing, gives the terminal and the arithmetic environment back, exit code 0.
[[noreturn]] void EndProgram();
