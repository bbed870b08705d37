// The reports that end a run: a numbered run-time error, named by the step of the
// dialogue whose output it followed, and a break. Installed at start-up as the
// console's endings and as the streams' device-error handler.
#pragma once

void InstallRunEndings();
// The numbered report itself, for the fault handlers of the same room.
[[noreturn]] void ReportRunTimeError(int number);
