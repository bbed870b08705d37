// The POSIX signals of a run: faults of the processor and the x87 go to the report's
// handler; after a signal from outside the terminal is given back before the process
// dies or stops as the signal says; a continue or a resize only notes a terminal event.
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
