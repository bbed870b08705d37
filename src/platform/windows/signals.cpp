// What stands for signals on Windows: the processor's and the x87's faults come as
// exceptions to a vectored handler, and Ctrl+C, Ctrl+Break and the closing of the
// console as events to a console control handler, which runs on a thread of its own.
#include "platform/signals.hpp"

#include <windows.h>

#include "platform/process.hpp"
#include "platform/streams.hpp"
#include "platform/terminal.hpp"
#include "platform/windows/console.hpp"
#include "platform/windows/standard_streams.hpp"

namespace {

struct SignalsState {
  ProcessorFaultHandler fault_handler = nullptr;
  void* recovery[5] = {};
  volatile LONG recovery_set = 0;
  volatile LONG recovered_fault = 0;
  // A break that came before the handlers were in place, as its event plus one.
  volatile LONG early_break = 0;
};
SignalsState signals;

// Room for the handler on the stack when the fault is the stack's overflow.
constexpr ULONG kStackGuarantee = 64 * 1024;

struct FaultRow {
  DWORD code;
  ProcessorFault fault;
};
// An x87 fault, or the processor's division fault: a divisor of zero or a quotient
// that does not fit, which the system reports as an integer overflow.
constexpr FaultRow kFaults[] = {
    {EXCEPTION_FLT_INVALID_OPERATION, ProcessorFault::InvalidOperation},
    {EXCEPTION_FLT_OVERFLOW, ProcessorFault::Overflow},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, ProcessorFault::DivisionByZero},
    {EXCEPTION_FLT_STACK_CHECK, ProcessorFault::StackFault},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, ProcessorFault::IntegerDivision},
    {EXCEPTION_INT_OVERFLOW, ProcessorFault::IntegerDivision},
    {EXCEPTION_FLT_DENORMAL_OPERAND, ProcessorFault::Unsupported},
    {EXCEPTION_FLT_INEXACT_RESULT, ProcessorFault::Unsupported},
    {EXCEPTION_FLT_UNDERFLOW, ProcessorFault::Unsupported},
    {STATUS_FLOAT_MULTIPLE_FAULTS, ProcessorFault::Unsupported},
    {STATUS_FLOAT_MULTIPLE_TRAPS, ProcessorFault::Unsupported},
};

// The crashes: the console is given back and the process ends with the exception's
// code, as an unhandled one would end it. An unhandled stack overflow can end it
// silently with exit code 0 instead.
constexpr DWORD kCrashes[] = {
    EXCEPTION_ACCESS_VIOLATION,      EXCEPTION_STACK_OVERFLOW,
    EXCEPTION_ILLEGAL_INSTRUCTION,   EXCEPTION_PRIV_INSTRUCTION,
    EXCEPTION_IN_PAGE_ERROR,         EXCEPTION_DATATYPE_MISALIGNMENT,
    EXCEPTION_ARRAY_BOUNDS_EXCEEDED, EXCEPTION_NONCONTINUABLE_EXCEPTION,
};

bool IsCrash(DWORD code) {
  for (const DWORD crash : kCrashes) {
    if (crash == code) return true;
  }
  return false;
}

// The x87 keeps a fault pending until its flags are cleared: the report's own
// arithmetic would fault again.
void ClearX87Faults() {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("fnclex");
#endif
}

LONG CALLBACK OnException(EXCEPTION_POINTERS* exception) {
  const DWORD code = exception->ExceptionRecord->ExceptionCode;
  for (const FaultRow& row : kFaults) {
    if (row.code != code) continue;
    ClearX87Faults();
    // The faulting operation does not go on: leave it for the recovery point, where
    // the report may draw and wait for a key outside the exception's dispatch.
    if (InterlockedExchange(&signals.recovery_set, 0) != 0) {
      signals.recovered_fault = static_cast<LONG>(row.fault);
      __builtin_longjmp(signals.recovery, 1);
    }
    signals.fault_handler(row.fault);
  }
  if (IsCrash(code)) {
    GiveBackUnusedInput();
    RestoreTerminal();
    TerminateProcess(GetCurrentProcess(), code);
  }
  // Not ours: the C++ exceptions of the library and the debugger's notes go on.
  return EXCEPTION_CONTINUE_SEARCH;
}

// Ctrl+C and Ctrl+Break are keys, whatever standard input is: while the run reads the
// console's keys, each goes into the console's input as its key, after what was typed
// before it; with standard input redirected, it is the next byte read, and a wait for
// input that cannot be ended for it (a pipe that wine reads on its own) ends the run
// here. For the console closed, a log-off or a shutdown, the console is given back and
// the system's own handling ends the process, as a hang-up does elsewhere.
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
    FlushStandardOutput();
    GiveBackUnusedInput();
    RestoreTerminal();
    return FALSE;
  }
  const HANDLE input = ConsoleInput();
  if (input == INVALID_HANDLE_VALUE) {
    if (!BreakRedirectedInput()) {
      FlushStandardOutput();
      RestoreTerminal();
      EndProcess();
    }
    return TRUE;
  }
  INPUT_RECORD key = {};
  key.EventType = KEY_EVENT;
  key.Event.KeyEvent.bKeyDown = TRUE;
  key.Event.KeyEvent.wRepeatCount = 1;
  key.Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
  if (event == CTRL_C_EVENT) {
    key.Event.KeyEvent.wVirtualKeyCode = 'C';
    key.Event.KeyEvent.uChar.UnicodeChar = 3;
  } else {
    key.Event.KeyEvent.wVirtualKeyCode = VK_CANCEL;
  }
  DWORD written = 0;
  WriteConsoleInputW(input, &key, 1, &written);
  return TRUE;
}

// From the program's start until the handlers are in place, a break waits for them
// rather than ending the process by the system's default handling.
BOOL WINAPI OnEarlyConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  InterlockedExchange(&signals.early_break, static_cast<LONG>(event) + 1);
  return TRUE;
}
[[maybe_unused]] const BOOL kEarlyHandlerSet = SetConsoleCtrlHandler(OnEarlyConsoleControl, TRUE);

}  // namespace

void InstallSignalHandlers(ProcessorFaultHandler handler) {
  signals.fault_handler = handler;
  ULONG guarantee = kStackGuarantee;
  SetThreadStackGuarantee(&guarantee);
  AddVectoredExceptionHandler(1, OnException);
  // The console is found here, before the control handler's thread can ask for it.
  ConsoleInput();
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  SetConsoleCtrlHandler(OnEarlyConsoleControl, FALSE);
  const LONG early_break = InterlockedExchange(&signals.early_break, 0);
  if (early_break != 0) OnConsoleControl(static_cast<DWORD>(early_break - 1));
}

void RunWithFaultRecovery(void (*body)()) {
  if (__builtin_setjmp(signals.recovery) != 0) {
    signals.fault_handler(static_cast<ProcessorFault>(signals.recovered_fault));
    return;
  }
  signals.recovery_set = 1;
  body();
  signals.recovery_set = 0;
}
