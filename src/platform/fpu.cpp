// Arithmetic mode, the floating-point environment and the dispatch of every
// operation to the x87 or to the integer implementation.
#include "platform/fpu.hpp"

#include <cstdlib>

#include "platform/fpu_modes.hpp"

namespace {

constexpr std::uint16_t kRunControlWord = 0x1332;

struct FpuState {
#ifdef ZEPHORIN_X87
  ArithmeticMode mode = ArithmeticMode::Hardware;
#else
  ArithmeticMode mode = ArithmeticMode::Software;
#endif
  // True while system_control_word holds the word to give back.
  bool x87_environment_entered = false;
  std::uint16_t system_control_word = 0;
  ArithmeticFaultHandler fault_handler = nullptr;
};

FpuState fpu;

#ifdef ZEPHORIN_X87
bool UsesX87() {
  return fpu.mode == ArithmeticMode::Hardware;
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

void SelectArithmeticMode(ArithmeticMode mode) {
  // A request for hardware arithmetic becomes software where the build has no x87, so the stored
  // mode is one that can run.
  fpu.mode = HardwareArithmeticPresent() ? mode : ArithmeticMode::Software;
}

ArithmeticMode CurrentArithmeticMode() {
  return fpu.mode;
}

void EnterArithmeticEnvironment() {
#ifdef ZEPHORIN_X87
  // The mode decides whether the x87 is touched at all, so it has to be selected before this call.
  if (!UsesX87()) return;
  // Saved on the first entry only: a second entry would otherwise record the run's own control
  // word as the system's.
  if (!fpu.x87_environment_entered) fpu.system_control_word = X87ControlWord();
  X87LoadControlWord(kRunControlWord);
  fpu.x87_environment_entered = true;
#endif
}

void LeaveArithmeticEnvironment() {
#ifdef ZEPHORIN_X87
  // Tests the flag and not the mode, so the word is restored even if the mode has changed since. A
  // repeated call does nothing, which matters because an error report leaves the environment and
  // then ends the program, which leaves it again.
  if (!fpu.x87_environment_entered) return;
  X87LoadControlWord(fpu.system_control_word);
  fpu.x87_environment_entered = false;
#endif
}

void SetArithmeticFaultHandler(ArithmeticFaultHandler handler) {
  fpu.fault_handler = handler;
}

void RaiseArithmeticFault(ArithmeticFault fault) {
  // With no handler installed the fault goes straight to the abort below.
  if (fpu.fault_handler != nullptr) fpu.fault_handler(fault);
  // A handler that comes back would let the faulting operation go on.
  std::abort();
}

// This and the operations below choose the implementation on each call. A build without
// ZEPHORIN_X87 contains only the integer path.
Extended WidenSingle(float value) {
#ifdef ZEPHORIN_X87
  if (UsesX87()) return X87WidenSingle(value);
#endif
  return SoftWidenSingle(value);
}

float RoundToSingle(Extended value) {
#ifdef ZEPHORIN_X87
  if (UsesX87()) return X87RoundToSingle(value);
#endif
  return SoftRoundToSingle(value);
}

Extended Add(Extended a, Extended b) {
#ifdef ZEPHORIN_X87
  if (UsesX87()) return X87Add(a, b);
#endif
  return SoftAdd(a, b);
}

Extended Subtract(Extended a, Extended b) {
#ifdef ZEPHORIN_X87
  if (UsesX87()) return X87Subtract(a, b);
#endif
  return SoftSubtract(a, b);
}

Extended Multiply(Extended a, Extended b) {
#ifdef ZEPHORIN_X87
  if (UsesX87()) return X87Multiply(a, b);
#endif
  return SoftMultiply(a, b);
}

Extended Divide(Extended a, Extended b) {
#ifdef ZEPHORIN_X87
  if (UsesX87()) return X87Divide(a, b);
#endif
  return SoftDivide(a, b);
}

Extended FloorToWhole(Extended value) {
#ifdef ZEPHORIN_X87
  if (UsesX87()) return X87FloorToWhole(value);
#endif
  return SoftFloorToWhole(value);
}

// Callers cannot tell which implementation answered, so both have to follow one convention for the
// result.
int Compare(Extended a, Extended b) {
#ifdef ZEPHORIN_X87
  if (UsesX87()) return X87Compare(a, b);
#endif
  return SoftCompare(a, b);
}
