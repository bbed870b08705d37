// The page has no signals: nothing from outside ends or stops the program, and the
// software arithmetic reports its faults without any.
#include "platform/signals.hpp"

void InstallSignalHandlers(ProcessorFaultHandler) {}

void RunWithFaultRecovery(void (*body)()) {
  body();
}
