// The faults and outside interruptions of a run, as each system delivers them (POSIX
// signals, Windows exceptions and console events, none on the page): faults of the
// processor and the x87 go to the report's handler; after an interruption from outside
// the terminal is given back before the process ends or stops as it says, except a break
// typed on the run's own terminal while it reads keys there, which is a key; a continue
// or a resize only notes a terminal event.
#pragma once

enum class ProcessorFault {
  InvalidOperation,  // x87
  Overflow,          // x87
  DivisionByZero,    // x87
  StackFault,        // x87 register stack overflow or underflow
  IntegerDivision,   // division by zero or a quotient that does not fit
  IntegerOverflow,
  Unsupported,  // any other arithmetic fault
};
// Does not return. Runs outside the signal handler for a fault inside
// RunWithFaultRecovery, and inside it for any other fault.
using ProcessorFaultHandler = void (*)(ProcessorFault fault);

void InstallSignalHandlers(ProcessorFaultHandler handler);
// Runs body; a processor fault inside it abandons it, and the fault handler runs in
// the caller's frame, where it may draw on the terminal and wait for a key.
void RunWithFaultRecovery(void (*body)());
