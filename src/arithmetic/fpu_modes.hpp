// The two implementations behind fpu.hpp: the x87 itself and the integer one.
// Only fpu.cpp chooses between them; nothing else includes this header.
#pragma once

#include "arithmetic/fpu.hpp"

#if (defined(__x86_64__) || defined(__i386__)) && !defined(ZEPHORIN_SOFTWARE_ARITHMETIC)
#define ZEPHORIN_X87 1
#endif

#ifdef ZEPHORIN_X87
std::uint16_t X87ControlWord();
void X87LoadControlWord(std::uint16_t control_word);  // after fninit
Extended X87WidenSingle(std::uint32_t single);
std::uint32_t X87RoundToSingle(Extended value);
Extended X87Add(Extended a, Extended b);
Extended X87Subtract(Extended a, Extended b);
Extended X87Multiply(Extended a, Extended b);
Extended X87Divide(Extended a, Extended b);
Extended X87FloorToWhole(Extended value);
int X87Compare(Extended a, Extended b);
#endif

// Reports a fault to the handler set with SetArithmeticFaultHandler; never returns.
[[noreturn]] void RaiseArithmeticFault(ArithmeticFault fault);

Extended SoftWidenSingle(std::uint32_t single);
std::uint32_t SoftRoundToSingle(Extended value);
Extended SoftAdd(Extended a, Extended b);
Extended SoftSubtract(Extended a, Extended b);
Extended SoftMultiply(Extended a, Extended b);
Extended SoftDivide(Extended a, Extended b);
Extended SoftFloorToWhole(Extended value);
int SoftCompare(Extended a, Extended b);
