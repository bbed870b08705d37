// The fault handlers of a run: arithmetic faults of either arithmetic mode and the
// processor's division fault and overflow trap, each ending the run with its
// numbered report; the signals from outside, which give the terminal back.
#pragma once

void InstallFaultHandlers();
