// Arithmetic mode, the floating-point environment and the dispatch of every
// operation to the x87 or to the integer implementation.
#include "arithmetic/fpu.hpp"

#include <cstdlib>

#include "arithmetic/fpu_modes.hpp"

namespace {

// One row of operations per mode; the mode is the row in use.
struct ArithmeticOperations {
  // Both tables below fill these members by position. The four operations from add to divide share
  // one type, so a swap among them would still compile.
  Extended (*widen_single)(std::uint32_t);
  std::uint32_t (*round_to_single)(Extended);
  Extended (*add)(Extended, Extended);
  Extended (*subtract)(Extended, Extended);
  Extended (*multiply)(Extended, Extended);
  Extended (*divide)(Extended, Extended);
  Extended (*floor_to_whole)(Extended);
  int (*compare)(Extended, Extended);
};

constexpr ArithmeticOperations kSoftwareOperations = {
    SoftWidenSingle, SoftRoundToSingle, SoftAdd,          SoftSubtract,
    SoftMultiply,    SoftDivide,        SoftFloorToWhole, SoftCompare};
#ifdef ZEPHORIN_X87
// Bits 0, 2 and 3 are clear, so invalid operation, division by zero and overflow trap; underflow
// and inexact stay masked.
constexpr std::uint16_t kRunControlWord = 0x1332;
constexpr ArithmeticOperations kX87Operations = {X87WidenSingle,  X87RoundToSingle, X87Add,
                                                 X87Subtract,     X87Multiply,      X87Divide,
                                                 X87FloorToWhole, X87Compare};
#endif

struct FpuState {
#ifdef ZEPHORIN_X87
  const ArithmeticOperations* operations = &kX87Operations;
#else
  const ArithmeticOperations* operations = &kSoftwareOperations;
#endif
  bool x87_environment_entered = false;
  // Holds a saved word only while x87_environment_entered is true.
  std::uint16_t system_control_word = 0;
  ArithmeticFaultHandler fault_handler = nullptr;
};

FpuState fpu;

#ifdef ZEPHORIN_X87
bool UsesX87() {
  return fpu.operations == &kX87Operations;
}
#endif

}  // namespace

bool HardwareArithmeticPresent() {
#ifdef ZEPHORIN_X87
  return true;  // every x86 processor this builds for has the x87 on chip
#else
  return false;
#endif
}

// Moves the table pointer only. Hardware mode still needs EnterArithmeticEnvironment afterwards to
// load its control word.
void SelectArithmeticMode(ArithmeticMode mode) {
#ifdef ZEPHORIN_X87
  if (mode == ArithmeticMode::Hardware) {
    fpu.operations = &kX87Operations;
    return;
  }
#endif
  (void)mode;
  fpu.operations = &kSoftwareOperations;
}

void EnterArithmeticEnvironment() {
#ifdef ZEPHORIN_X87
  if (!UsesX87()) return;
  // Saved on the first entry only: a second Enter would otherwise save 0x1332 itself, and Leave
  // would restore that.
  if (!fpu.x87_environment_entered) fpu.system_control_word = X87ControlWord();
  X87LoadControlWord(kRunControlWord);
  fpu.x87_environment_entered = true;
#endif
}

void LeaveArithmeticEnvironment() {
#ifdef ZEPHORIN_X87
  // Tests the flag, not the mode, so the system's word comes back even if software was selected
  // after Enter.
  if (!fpu.x87_environment_entered) return;
  X87LoadControlWord(fpu.system_control_word);
  fpu.x87_environment_entered = false;
#endif
}

void SetArithmeticFaultHandler(ArithmeticFaultHandler handler) {
  fpu.fault_handler = handler;
}

// The software operations rely on this not returning: they have no result to give after a fault.
// With no handler set it aborts at once.
void RaiseArithmeticFault(ArithmeticFault fault) {
  if (fpu.fault_handler != nullptr) fpu.fault_handler(fault);
  // A handler that comes back would let the faulting operation go on.
  std::abort();
}

Extended WidenSingle(std::uint32_t single) {
  return fpu.operations->widen_single(single);
}

std::uint32_t RoundToSingle(Extended value) {
  return fpu.operations->round_to_single(value);
}

Extended Add(Extended a, Extended b) {
  return fpu.operations->add(a, b);
}

Extended Subtract(Extended a, Extended b) {
  return fpu.operations->subtract(a, b);
}

Extended Multiply(Extended a, Extended b) {
  return fpu.operations->multiply(a, b);
}

Extended Divide(Extended a, Extended b) {
  return fpu.operations->divide(a, b);
}

// Rounds towards minus infinity, not towards zero: -2.5 gives -3, and -0.25 gives -1.
Extended FloorToWhole(Extended value) {
  return fpu.operations->floor_to_whole(value);
}

// Both rows return exactly -1, 0 or 1. A quiet NaN, which Add passes through, is an invalid
// operation here.
int Compare(Extended a, Extended b) {
  return fpu.operations->compare(a, b);
}
