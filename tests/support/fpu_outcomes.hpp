// One arithmetic operation's outcome in the integer mode and on the x87, for the
// tests and the soak program that hold the two side by side. On the x87 each
// operation runs under the run's control word with its three faults masked, and
// the status word tells which fault the unmasked run would have raised.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "arithmetic/fpu.hpp"

enum class Operation { Add, Subtract, Multiply, Divide, FloorToWhole, RoundToSingle, Compare };

constexpr struct {
  Operation operation;
  const char* name;
} kOperationNames[] = {{Operation::Add, "Add"},
                       {Operation::Subtract, "Subtract"},
                       {Operation::Multiply, "Multiply"},
                       {Operation::Divide, "Divide"},
                       {Operation::FloorToWhole, "FloorToWhole"},
                       {Operation::RoundToSingle, "RoundToSingle"},
                       {Operation::Compare, "Compare"}};

inline const char* OperationName(Operation operation) {
  for (const auto& entry : kOperationNames) {
    if (entry.operation == operation) return entry.name;
  }
  return "?";
}

// For operands written as numbers in a test.
inline Extended Wide(float value) {
  return WidenSingle(std::bit_cast<std::uint32_t>(value));
}

// Of a faulting operation only the fault counts: the run never sees its value.
struct Outcome {
  Extended value{};
  std::uint32_t single = 0;
  int order = 0;
  std::optional<ArithmeticFault> fault;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

inline Outcome FaultOutcome(ArithmeticFault fault) {
  Outcome outcome;
  outcome.fault = fault;
  return outcome;
}

inline Outcome ValueOutcome(Extended value) {
  Outcome outcome;
  outcome.value = value;
  return outcome;
}

struct ArithmeticFaultRaised : std::runtime_error {
  explicit ArithmeticFaultRaised(ArithmeticFault raised)
      : std::runtime_error("arithmetic fault"), fault(raised) {}
  ArithmeticFault fault;
};

[[noreturn]] inline void ThrowArithmeticFault(ArithmeticFault fault) {
  throw ArithmeticFaultRaised(fault);
}

// In the current mode; faults come back through a throwing handler, so this
// is for the integer mode (the x87 faults by signal).
inline Outcome CurrentModeOutcome(Operation operation, Extended a, Extended b) {
  SetArithmeticFaultHandler(ThrowArithmeticFault);
  Outcome outcome;
  try {
    switch (operation) {
      case Operation::Add:
        outcome.value = Add(a, b);
        break;
      case Operation::Subtract:
        outcome.value = Subtract(a, b);
        break;
      case Operation::Multiply:
        outcome.value = Multiply(a, b);
        break;
      case Operation::Divide:
        outcome.value = Divide(a, b);
        break;
      case Operation::FloorToWhole:
        outcome.value = FloorToWhole(a);
        break;
      case Operation::RoundToSingle:
        outcome.single = RoundToSingle(a);
        break;
      case Operation::Compare:
        outcome.order = Compare(a, b);
        break;
    }
  } catch (const ArithmeticFaultRaised& raised) {
    return FaultOutcome(raised.fault);
  }
  return outcome;
}

inline Outcome CurrentModeWidenOutcome(std::uint32_t single) {
  SetArithmeticFaultHandler(ThrowArithmeticFault);
  try {
    return ValueOutcome(WidenSingle(single));
  } catch (const ArithmeticFaultRaised& raised) {
    return FaultOutcome(raised.fault);
  }
}

#if defined(__x86_64__) || defined(__i386__)
#define ZEPHORIN_X87_REFERENCE 1

namespace x87_reference {

// 0x1332 with invalid operation, division by zero and overflow masked.
constexpr std::uint16_t kMaskedControlWord = 0x1332 | 0x000D;
constexpr std::uint16_t kMaskedRoundDown = kMaskedControlWord | 0x0400;

inline Outcome Faulted(std::uint16_t status, Outcome outcome) {
  if ((status & 0x01) != 0) return FaultOutcome(ArithmeticFault::InvalidOperation);
  if ((status & 0x04) != 0) return FaultOutcome(ArithmeticFault::DivisionByZero);
  if ((status & 0x08) != 0) return FaultOutcome(ArithmeticFault::Overflow);
  return outcome;
}

}  // namespace x87_reference

// Each sequence loads the masked control word, clears the flags, computes, reads
// the status word and clears it again, so that no flag stays pending when the
// caller's control word comes back.
#define ZEPHORIN_X87_ENTER "fnstcw %[saved]\n\tfldcw %[control]\n\tfnclex\n\t"
#define ZEPHORIN_X87_LEAVE "\n\tfnstsw %[status]\n\tfnclex\n\tfldcw %[saved]"
#define ZEPHORIN_X87_BINARY(instruction)                                                  \
  asm volatile(ZEPHORIN_X87_ENTER                                                         \
               "fldt %[b]\n\tfldt %[a]\n\t" instruction                                   \
               " %%st(1), %%st\n\tfstpt %[result]\n\tfstp %%st(0)" ZEPHORIN_X87_LEAVE     \
               : [saved] "=m"(saved), [status] "=m"(status), [result] "=m"(outcome.value) \
               : [a] "m"(a), [b] "m"(b), [control] "m"(x87_reference::kMaskedControlWord) \
               : "st", "st(1)")

inline Outcome X87Outcome(Operation operation, Extended a, Extended b) {
  Outcome outcome;
  std::uint16_t saved;
  std::uint16_t status;
  switch (operation) {
    case Operation::Add:
      ZEPHORIN_X87_BINARY("fadd");
      break;
    case Operation::Subtract:
      ZEPHORIN_X87_BINARY("fsub");
      break;
    case Operation::Multiply:
      ZEPHORIN_X87_BINARY("fmul");
      break;
    case Operation::Divide:
      ZEPHORIN_X87_BINARY("fdiv");
      break;
    case Operation::FloorToWhole:
      asm volatile(ZEPHORIN_X87_ENTER "fldt %[a]\n\tfrndint\n\tfstpt %[result]" ZEPHORIN_X87_LEAVE
                   : [saved] "=m"(saved), [status] "=m"(status), [result] "=m"(outcome.value)
                   : [a] "m"(a), [control] "m"(x87_reference::kMaskedRoundDown)
                   : "st");
      break;
    case Operation::RoundToSingle:
      asm volatile(ZEPHORIN_X87_ENTER "fldt %[a]\n\tfstps %[result]" ZEPHORIN_X87_LEAVE
                   : [saved] "=m"(saved), [status] "=m"(status), [result] "=m"(outcome.single)
                   : [a] "m"(a), [control] "m"(x87_reference::kMaskedControlWord)
                   : "st");
      break;
    case Operation::Compare: {
      // The flags are read inside the asm: clang 14 lets other code clobber them
      // between two flag outputs.
      std::uint8_t below;
      std::uint8_t equal;
      asm volatile(
          ZEPHORIN_X87_ENTER
          "fldt %[b]\n\tfldt %[a]\n\tfcomip %%st(1), %%st\n\tsetb %[below]\n\t"
          "sete %[equal]\n\tfstp %%st(0)" ZEPHORIN_X87_LEAVE
          : [saved] "=m"(saved), [status] "=m"(status), [below] "=qm"(below), [equal] "=qm"(equal)
          : [a] "m"(a), [b] "m"(b), [control] "m"(x87_reference::kMaskedControlWord)
          : "st", "st(1)", "cc");
      outcome.order = equal != 0 ? 0 : below != 0 ? -1 : 1;
      break;
    }
  }
  return x87_reference::Faulted(status, outcome);
}

inline Outcome X87WidenOutcome(std::uint32_t single) {
  Outcome outcome;
  std::uint16_t saved;
  std::uint16_t status;
  asm volatile(ZEPHORIN_X87_ENTER "flds %[value]\n\tfstpt %[result]" ZEPHORIN_X87_LEAVE
               : [saved] "=m"(saved), [status] "=m"(status), [result] "=m"(outcome.value)
               : [value] "m"(single), [control] "m"(x87_reference::kMaskedControlWord)
               : "st");
  return x87_reference::Faulted(status, outcome);
}

#undef ZEPHORIN_X87_BINARY
#undef ZEPHORIN_X87_ENTER
#undef ZEPHORIN_X87_LEAVE

#endif
