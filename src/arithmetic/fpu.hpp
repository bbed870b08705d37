// The 80-bit extended value of the x87 and the operations the conversion runs in.
// Two modes give the same ten bytes for every operand: the x87 itself under control
// word 0x1332, or integer arithmetic. The mode is chosen once, at start-up.
#pragma once

#include <cstdint>

// The x87 register format: an explicit 64-bit significand (integer bit in bit 63),
// then the sign in bit 15 and the biased exponent (bias 16383) of sign_exponent.
// In memory the x87 stores exactly these ten bytes, significand first.
struct Extended {
  std::uint64_t significand;
  std::uint16_t sign_exponent;
  friend bool operator==(const Extended&, const Extended&) = default;
};

enum class ArithmeticMode { Hardware, Software };

// What the x87 would fault on; the report maps each to its error number.
enum class ArithmeticFault { InvalidOperation, DivisionByZero, Overflow, StackFault };
using ArithmeticFaultHandler = void (*)(ArithmeticFault fault);

bool HardwareArithmeticPresent();
// Hardware falls back to software where no x87 is present.
void SelectArithmeticMode(ArithmeticMode mode);

// Control word 0x1332 in force (hardware mode); Leave gives the system's own back.
void EnterArithmeticEnvironment();
void LeaveArithmeticEnvironment();

// Called by the software mode where the x87 would raise its fault; the hardware
// mode faults through SIGFPE instead. The handler does not return.
void SetArithmeticFaultHandler(ArithmeticFaultHandler handler);

// A Single crosses this boundary as its 32 bits: passed as a float, a signalling NaN
// can turn quiet on the way (an x87 register does that on i686).
Extended WidenSingle(std::uint32_t single);
std::uint32_t RoundToSingle(Extended value);  // nearest even; subnormals kept
Extended Add(Extended a, Extended b);
Extended Subtract(Extended a, Extended b);
Extended Multiply(Extended a, Extended b);
Extended Divide(Extended a, Extended b);
// The largest whole number not above value, rounded downward for this operation only.
Extended FloorToWhole(Extended value);
// Ordered comparison: negative, zero or positive as a is below, equal to or above b.
int Compare(Extended a, Extended b);
