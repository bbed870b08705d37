// The Windows process: a pause that sleeps, and the end with exit code 0.
#include "platform/process.hpp"

#include <windows.h>

#include "platform/streams.hpp"
#include "platform/windows/standard_streams.hpp"

void PauseBriefly() {
  Sleep(250);
}

// Nothing the C library would run at exit runs: no buffer, destructor or handler. What
// is held of standard output goes out first, and standard input is left just after the
// last byte used.
void EndProcess() {
  FlushStandardOutput();
  GiveBackUnusedInput();
  TerminateProcess(GetCurrentProcess(), 0);
  ExitProcess(0);
}
