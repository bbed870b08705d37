/*
 * Turns arithmetic and processor faults into numbered reports that end the run. Installation
 * registers one handler with the arithmetic code and one with the signal code; each maps its fault
 * to an error number and hands that to the report, which does not return.
 */
#include "lifecycle/fault_handlers.hpp"

#include "arithmetic/fpu.hpp"
#include "lifecycle/error_report.hpp"
#include "platform/error_numbers.hpp"
#include "platform/signals.hpp"

namespace {

// An invalid operation shares number 6 with overflow, and a stack fault reads as an illegal
// function call, 5.
int FaultNumber(ArithmeticFault fault) {
  switch (fault) {
    case ArithmeticFault::InvalidOperation:
    case ArithmeticFault::Overflow:
      return kOverflow;
    case ArithmeticFault::DivisionByZero:
      return kDivisionByZero;
    case ArithmeticFault::StackFault:
      return kIllegalFunctionCall;
  }
  return kIllegalFunctionCall;
}

int FaultNumber(ProcessorFault fault) {
  switch (fault) {
    case ProcessorFault::InvalidOperation:
    case ProcessorFault::Overflow:
    case ProcessorFault::IntegerOverflow:
      return kOverflow;
    case ProcessorFault::DivisionByZero:
    case ProcessorFault::IntegerDivision:
      return kDivisionByZero;
    case ProcessorFault::StackFault:
    case ProcessorFault::Unsupported:
      return kIllegalFunctionCall;
  }
  // Reached only by a value outside the enumerators, which still gets a valid number.
  return kIllegalFunctionCall;
}

[[noreturn]] void OnArithmeticFault(ArithmeticFault fault) {
  ReportRunTimeError(FaultNumber(fault));
}
[[noreturn]] void OnProcessorFault(ProcessorFault fault) {
  ReportRunTimeError(FaultNumber(fault));
}

}  // namespace

void InstallFaultHandlers() {
  SetArithmeticFaultHandler(OnArithmeticFault);
  InstallSignalHandlers(OnProcessorFault);
}
