#include "platform/signals.hpp"

#include <setjmp.h>
#include <signal.h>
#if defined(HAVE_X87_STATUS_IN_CONTEXT)
#include <ucontext.h>
#endif

#include <algorithm>
#include <iterator>
#include <span>

#include "platform/posix/portable_calls.hpp"
#include "platform/posix/standard_streams.hpp"
#include "platform/posix/terminal_events.hpp"
#include "platform/terminal.hpp"

namespace {

constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGABRT, SIGTRAP};

// Every other signal of the system ends the process by default: these are the ones
// whose default action is to ignore it or to continue, the two that cannot be caught,
// and the arithmetic fault, handled on its own; so are the stops and the crashes.
constexpr int kNotEnding[] = {SIGCHLD, SIGURG, SIGWINCH, SIGCONT, SIGKILL, SIGSTOP, SIGFPE};

bool Listed(int signal_number, std::span<const int> list) {
  return std::find(list.begin(), list.end(), signal_number) != list.end();
}

// Each one, from 1 to the last real-time signal, as the running system numbers them.
bool EndsByDefault(int signal_number) {
  return !Listed(signal_number, kNotEnding) && !Listed(signal_number, kStopSignals) &&
         !Listed(signal_number, kCrashSignals);
}

// Enough for the handlers that run on it: none draws, and the ending ones at most wait
// in poll for a stalled reader of the output.
constexpr std::size_t kAlternateStackSize = 64 * 1024;

struct SignalsState {
  ProcessorFaultHandler fault_handler = nullptr;
  alignas(16) char alternate_stack[kAlternateStackSize];
  sigjmp_buf recovery;
  volatile sig_atomic_t recovery_set = 0;
  volatile sig_atomic_t recovered_fault = 0;
  sigset_t outside;  // blocked while an ending or a stop gives the terminal back
  struct sigaction crash_previous[std::size(kCrashSignals)] = {};
};
SignalsState signals;

// Where the system's context has no x87 status word that the build knows, a stack
// fault is reported as the invalid operation that the x87 signals for it.
bool StackFaultFlagged(const void* context) {
#if defined(HAVE_X87_STATUS_IN_CONTEXT)
  constexpr unsigned kStackFaultFlag = 0x0040;  // SF in the x87 status word
  const auto* user = static_cast<const ucontext_t*>(context);
  if (user->uc_mcontext.fpregs == nullptr) return false;
#if defined(__x86_64__)
  const unsigned status = user->uc_mcontext.fpregs->swd;
#else
  const unsigned status = user->uc_mcontext.fpregs->sw;  // the 32-bit frame's layout
#endif
  return (status & kStackFaultFlag) != 0;
#else
  (void)context;
  return false;
#endif
}

ProcessorFault ClassifyFault(const siginfo_t* info, const void* context) {
  switch (info->si_code) {
    case FPE_INTDIV:
      return ProcessorFault::IntegerDivision;
    case FPE_INTOVF:
      return ProcessorFault::IntegerOverflow;
    case FPE_FLTDIV:
      return ProcessorFault::DivisionByZero;
    case FPE_FLTOVF:
      return ProcessorFault::Overflow;
    case FPE_FLTINV:
      // The x87 reports a register stack fault as an invalid operation with SF set.
      return StackFaultFlagged(context) ? ProcessorFault::StackFault
                                        : ProcessorFault::InvalidOperation;
    default:
      return ProcessorFault::Unsupported;
  }
}

void Unblock(int signal_number) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void SetDefault(int signal_number) {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

// What the signal does by default (the conventional end, or a stop), with the
// terminal given back first.
void TakeDefaultAction(int signal_number) {
  RestoreTerminal();
  SetDefault(signal_number);
  Unblock(signal_number);
  raise(signal_number);
}

// The end by a signal from outside: the streams and the terminal given back, then what
// was kept to tell below the run's last line.
void EndBySignal(int signal_number) {
  HandBackStandardStreams(StreamsEnd::BySignal);
  RestoreTerminal();
  TellKeptOutputLoss();
  TakeDefaultAction(signal_number);
}

void OnEndingSignal(int signal_number) {
  EndBySignal(signal_number);
}

void OnArithmeticFault(int signal_number, siginfo_t* info, void* context) {
  // Sent by another process rather than raised by an instruction: a signal from outside.
  if (info->si_code <= 0) {
    EndBySignal(signal_number);
    return;
  }
  const ProcessorFault fault = ClassifyFault(info, context);
  // The faulting operation does not go on: leave it for the recovery point, where the
  // report may draw and wait for a key outside the signal handler.
  if (signals.recovery_set != 0) {
    signals.recovered_fault = static_cast<sig_atomic_t>(fault);
    siglongjmp(signals.recovery, 1);
  }
  signals.fault_handler(fault);
}

// On the stack of their own: a signal that arrives when the run's stack is used up
// still gives the terminal back.
void Install(int signal_number, void (*handler)(int), const sigset_t& mask) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_mask = mask;
  action.sa_flags = SA_RESTART | SA_ONSTACK;
  sigaction(signal_number, &action, nullptr);
}

void Block(const sigset_t& set) {
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

void OnStopSignal(int signal_number) {
  const TerminalHeld before = TerminalHeldNow();
  TakeDefaultAction(signal_number);
  // Continued, or not stopped at all (an orphaned process group ignores the stop). A
  // stop that comes now waits for this handler again before the terminal is raw: with
  // the default action it would stop the run raw. Until here it stops it given back.
  Block(signals.outside);
  Install(signal_number, OnStopSignal, signals.outside);
  TakeTerminalBackAfterStop(before);
}

// A Ctrl+C or Ctrl+\ that the terminal's own line discipline made a signal, in the
// modes given back for a stop or in the moment after a continue, is the key it was.
void OnInterrupt(int signal_number, siginfo_t* info, void*) {
#if defined(SI_KERNEL)
  if (info->si_code == SI_KERNEL && NoteKeyTypedAsSignal(signal_number)) return;
#else
  (void)info;
#endif
  OnEndingSignal(signal_number);
}

void OnResize(int) {
  NoteTerminalEvent();
}

void OnContinue(int) {
  NoteTerminalContinued();
}

void OnCrash(int signal_number, siginfo_t* info, void*) {
  HandBackStandardStreams(StreamsEnd::BySignal);
  RestoreTerminal();
  TellKeptOutputLoss();
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) {
    if (kCrashSignals[i] == signal_number) {
      sigaction(signal_number, &signals.crash_previous[i], nullptr);
    }
  }
  // A bad access happens again on return, now to the previous action (the default
  // one, or a sanitizer's) with its true address. Any other crash is raised again, as
  // is a sent one: a trap or an illegal instruction may be reported past itself (int3
  // on x86, every illegal instruction on s390x), and a return would go on after it.
  if (info->si_code <= 0 || (signal_number != SIGSEGV && signal_number != SIGBUS)) {
    Unblock(signal_number);
    raise(signal_number);
  }
}

void InstallWithInfo(int signal_number, void (*handler)(int, siginfo_t*, void*), int flags,
                     const sigset_t& mask, struct sigaction* previous) {
  struct sigaction action = {};
  action.sa_sigaction = handler;
  action.sa_mask = mask;
  action.sa_flags = SA_SIGINFO | SA_RESTART | flags;
  sigaction(signal_number, &action, previous);
}

// A stack fault leaves no room on the run's stack for its handler: the crash handlers
// and those of the signals from outside run on a stack of their own, unless one is in
// place already (a sanitizer's, whose report then runs on it too).
void UseAlternateStack() {
  stack_t current = {};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
  stack_t own = {};
  own.ss_sp = signals.alternate_stack;
  own.ss_size = sizeof signals.alternate_stack;
  sigaltstack(&own, nullptr);
}

bool Ignored(int signal_number) {
  struct sigaction current = {};
  sigaction(signal_number, nullptr, &current);
  return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

void InstallSignalHandlers(ProcessorFaultHandler handler) {
  signals.fault_handler = handler;
  UseAlternateStack();

  // While one ending or stop gives the terminal back, another waits.
  sigset_t& outside = signals.outside;
  sigemptyset(&outside);
  for (int signal_number = 1; signal_number <= HighestSignal(); ++signal_number) {
    if (EndsByDefault(signal_number)) sigaddset(&outside, signal_number);
  }
  for (const int signal_number : kStopSignals) sigaddset(&outside, signal_number);

  // A signal that the caller chose to ignore (nohup, a background job, a file too
  // large for the limit) stays ignored. The C library keeps a few real-time signals
  // for itself and refuses them here.
  for (int signal_number = 1; signal_number <= HighestSignal(); ++signal_number) {
    if (EndsByDefault(signal_number) && !Ignored(signal_number)) {
      Install(signal_number, OnEndingSignal, outside);
    }
  }
  for (const int signal_number : {SIGINT, SIGQUIT}) {
    if (!Ignored(signal_number)) {
      InstallWithInfo(signal_number, OnInterrupt, SA_ONSTACK, outside, nullptr);
    }
  }
  for (const int signal_number : kStopSignals) {
    if (!Ignored(signal_number)) Install(signal_number, OnStopSignal, outside);
  }
  sigset_t none;
  sigemptyset(&none);
  Install(SIGCONT, OnContinue, none);
  Install(SIGWINCH, OnResize, none);

  // Outside the recovery point the report runs inside this handler and may wait for a
  // key there, so signals from outside stay deliverable; a fault inside the report
  // reaches the handler again, and the run ends.
  InstallWithInfo(SIGFPE, OnArithmeticFault, SA_NODEFER, none, nullptr);
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) {
    InstallWithInfo(kCrashSignals[i], OnCrash, SA_ONSTACK, outside, &signals.crash_previous[i]);
  }
}

void RunWithFaultRecovery(void (*body)()) {
  if (sigsetjmp(signals.recovery, 1) != 0) {
    signals.recovery_set = 0;
    signals.fault_handler(static_cast<ProcessorFault>(signals.recovered_fault));
    return;
  }
  signals.recovery_set = 1;
  body();
  signals.recovery_set = 0;
}
