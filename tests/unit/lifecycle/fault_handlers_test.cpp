#include "lifecycle/fault_handlers.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <cfloat>
#include <iterator>
#include <vector>

#include "arithmetic/fpu.hpp"
#include "console/run_endings.hpp"
#include "console/screen_output.hpp"
#include "lifecycle/error_report.hpp"
#include "platform/signals.hpp"
#include "tests/support/forked_run.hpp"
#include "tests/support/fpu_outcomes.hpp"
#include "tests/support/shown_texts.hpp"

namespace {

constexpr std::uint16_t kArithmeticStep = 0x0097;

// The report of numbered error `number` at the dialogue's arithmetic step.
std::string Report(std::uint8_t number) {
  return "\r\n" + ReportLead(number) + "0000:0097\r\n";
}

void (*dialogue_fault)() = nullptr;
void RaiseDialogueFault() {
  dialogue_fault();
}

enum class Where { InTheDialogue, OutsideIt };

// The fault, raised in a child that is set up as start-up leaves a run: inside the
// dialogue as start-up runs it, or with no recovery point at all.
ForkedRun Fault(ArithmeticMode mode, void (*fault)(), Where where = Where::InTheDialogue) {
  return RunForked([&] {
    TakeNoteOfScreen();
    InstallRunEndings();
    InstallFaultHandlers();
    SelectArithmeticMode(mode);
    EnterArithmeticEnvironment();
    SetCodeLocation(kArithmeticStep);
    dialogue_fault = fault;
    if (where == Where::InTheDialogue) {
      RunWithFaultRecovery(RaiseDialogueFault);
    } else {
      fault();
    }
  });
}

const Extended kOne = Wide(1.0f);
const Extended kZero = Wide(0.0f);
// The largest finite extended value: doubling it overflows.
constexpr Extended kLargest = {0xFFFFFFFFFFFFFFFFull, 0x7FFE};

void DivideByZero() {
  Divide(kOne, kZero);
}
void Overflow() {
  Multiply(kLargest, Wide(2.0f));
}
void InvalidOperation() {
  Divide(kZero, kZero);
}

#if defined(__x86_64__) || defined(__i386__)
#define ZEPHORIN_DIVISION_FAULTS 1
// Nine values pushed onto the eight registers: a stack overflow, raised at the wait.
void X87StackOverflow() {
  const std::uint16_t control_word = 0x1332;
  asm volatile(
      "fninit\n\tfldcw %0\n\t"
      "fld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\t"
      "fwait" ::"m"(control_word));
}

// The processor's division fault, without the undefined behaviour of C++ division.
void IntegerDivision(int dividend, int divisor) {
  asm volatile("cltd\n\tidivl %1" : "+a"(dividend) : "r"(divisor) : "edx");
}
#elif defined(__s390x__)
#define ZEPHORIN_DIVISION_FAULTS 1
// The 32-bit divide of the pair r2:r3, the dividend sign-extended into it.
void IntegerDivision(int dividend, int divisor) {
  register int high asm("r2") = dividend;
  register int low asm("r3");
  asm volatile("srda %%r2,32\n\tdr %%r2,%2" : "+d"(high), "=&d"(low) : "d"(divisor) : "cc");
}
#endif

// The processor's trap instruction raises this signal.
#if defined(__aarch64__)
constexpr int kTrapSignal = SIGTRAP;
#else
constexpr int kTrapSignal = SIGILL;
#endif

struct FaultCase {
  const char* name;
  void (*fault)();
  std::uint8_t number;
};

// The faults both arithmetics raise, and the report each becomes.
constexpr FaultCase kArithmeticFaults[] = {
    {"division by zero", DivideByZero, 11},
    {"overflow", Overflow, 6},
    {"invalid operation", InvalidOperation, 6},
};

void ExpectReport(ArithmeticMode mode, const FaultCase& c, Where where) {
  const ForkedRun run = Fault(mode, c.fault, where);
  EXPECT_TRUE(run.ExitedWithZero()) << c.name << " status " << run.status;
  EXPECT_EQ(run.output, Report(c.number)) << c.name;
}

#if defined(__x86_64__) || defined(__i386__)
TEST(FaultHandlers, X87FaultsBecomeTheirNumberedReports) {
  if (!HardwareArithmeticPresent()) GTEST_SKIP() << "no x87 in this build";
  std::vector<FaultCase> cases(std::begin(kArithmeticFaults), std::end(kArithmeticFaults));
#if defined(_WIN32) || defined(HAVE_X87_STATUS_IN_CONTEXT)
  cases.push_back({"register stack overflow", X87StackOverflow, 5});
#else
  // A system whose signal context the build cannot read the x87 status word from: the
  // stack fault is the invalid operation that the x87 signals for it.
  cases.push_back({"register stack overflow", X87StackOverflow, 6});
#endif
  for (const FaultCase& c : cases) {
    for (const Where where : {Where::InTheDialogue, Where::OutsideIt}) {
      ExpectReport(ArithmeticMode::Hardware, c, where);
    }
  }
}
#endif

TEST(FaultHandlers, SoftwareArithmeticFaultsBecomeTheSameReports) {
  for (const FaultCase& c : kArithmeticFaults) {
    ExpectReport(ArithmeticMode::Software, c, Where::InTheDialogue);
  }
}

#ifdef ZEPHORIN_DIVISION_FAULTS
TEST(FaultHandlers, ProcessorDivisionFaultsReportDivisionByZero) {
  const ForkedRun by_zero = Fault(ArithmeticMode::Software, [] { IntegerDivision(1, 0); });
  EXPECT_TRUE(by_zero.ExitedWithZero()) << by_zero.status;
  EXPECT_EQ(by_zero.output, Report(11));

  const ForkedRun too_large =
      Fault(ArithmeticMode::Software, [] { IntegerDivision(INT32_MIN, -1); });
  EXPECT_TRUE(too_large.ExitedWithZero()) << too_large.status;
  EXPECT_EQ(too_large.output, Report(11));
}
#endif

// Signals are POSIX's; the Windows crashes are tested in unit/platform/windows.
#ifndef _WIN32
int sent_signal = 0;

// A signal sent by another process is not a fault of the run: it ends it as that
// signal does, after the terminal is given back.
TEST(FaultHandlers, SignalsFromOutsideEndTheProcessAsTheyWould) {
  for (const int signal_number : {SIGFPE, SIGTERM, SIGHUP, SIGINT, SIGILL, SIGTRAP}) {
    sent_signal = signal_number;
    const ForkedRun run = Fault(ArithmeticMode::Software, [] { kill(getpid(), sent_signal); });
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == signal_number)
        << signal_number << " status " << run.status;
    EXPECT_EQ(run.output, "");
  }
}

TEST(FaultHandlers, ACrashStillDiesByItsSignal) {
  const ForkedRun run = Fault(ArithmeticMode::Software, [] { __builtin_trap(); });
  EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == kTrapSignal) << run.status;
}

TEST(FaultHandlers, ASignalIgnoredByTheCallerStaysIgnored) {
  const ForkedRun run = RunForked([] {
    signal(SIGHUP, SIG_IGN);
    InstallFaultHandlers();
    raise(SIGHUP);
    _exit(0);
  });
  EXPECT_TRUE(run.ExitedWithZero()) << run.status;
}

#endif

}  // namespace
