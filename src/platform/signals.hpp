// The POSIX signals of a run: faults of the processor and the x87 go to the report's
// handler; after a signal from outside the terminal is given back before the process
// dies or stops as the signal says; a continue only notes a terminal event.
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
// Runs inside the signal handler and does not return.
using ProcessorFaultHandler = void (*)(ProcessorFault fault);

void InstallSignalHandlers(ProcessorFaultHandler handler);
