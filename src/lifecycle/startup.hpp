// Start-up, the one run of the dialogue, and the normal end.
#pragma once

[[noreturn]] void StartProgram(char** environment);
[[noreturn]] void EndProgram();
