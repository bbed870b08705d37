// The Windows process: a pause that sleeps, and the end with exit code 0.
#include "platform/process.hpp"

#include <windows.h>

void PauseBriefly() {
  Sleep(250);
}

// Nothing the C library would run at exit runs: no buffer, destructor or handler.
void EndProcess() {
  TerminateProcess(GetCurrentProcess(), 0);
  ExitProcess(0);
}
