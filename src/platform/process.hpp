// The process as the system sees it: a short pause that leaves the processor idle,
// and the end of the process.
#pragma once

// About a quarter of a second; async-signal-safe.
void PauseBriefly();
// Exit code 0 at once, with nothing run at exit; async-signal-safe.
[[noreturn]] void EndProcess();
