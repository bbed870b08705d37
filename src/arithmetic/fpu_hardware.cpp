// The x87 itself. Every operation loads its operands from their ten bytes, works
// on the register stack and stores ten bytes back, so that nothing passes through
// the compiler's own floating-point code. The fwait inside each operation makes an
// unmasked fault trap there, not at some later x87 instruction.
#include "arithmetic/fpu_modes.hpp"

#ifdef ZEPHORIN_X87

namespace {

constexpr std::uint16_t kRoundingControlMask = 0x0C00;
constexpr std::uint16_t kRoundDown = 0x0400;

}  // namespace

std::uint16_t X87ControlWord() {
  std::uint16_t control_word;
  asm volatile("fnstcw %0" : "=m"(control_word));
  return control_word;
}

void X87LoadControlWord(std::uint16_t control_word) {
  asm volatile("fninit\n\tfldcw %0" : : "m"(control_word));
}

Extended X87WidenSingle(std::uint32_t single) {
  Extended result;
  asm volatile("flds %1\n\tfwait\n\tfstpt %0" : "=m"(result) : "m"(single) : "st");
  return result;
}

std::uint32_t X87RoundToSingle(Extended value) {
  std::uint32_t result;
  asm volatile("fldt %1\n\tfstps %0\n\tfwait" : "=m"(result) : "m"(value) : "st");
  return result;
}

Extended X87Add(Extended a, Extended b) {
  Extended result;
  asm volatile("fldt %2\n\tfldt %1\n\tfadd %%st(1), %%st\n\tfwait\n\tfstpt %0\n\tfstp %%st(0)"
               : "=m"(result)
               : "m"(a), "m"(b)
               : "st", "st(1)");
  return result;
}

Extended X87Subtract(Extended a, Extended b) {
  Extended result;
  asm volatile("fldt %2\n\tfldt %1\n\tfsub %%st(1), %%st\n\tfwait\n\tfstpt %0\n\tfstp %%st(0)"
               : "=m"(result)
               : "m"(a), "m"(b)
               : "st", "st(1)");
  return result;
}

Extended X87Multiply(Extended a, Extended b) {
  Extended result;
  asm volatile("fldt %2\n\tfldt %1\n\tfmul %%st(1), %%st\n\tfwait\n\tfstpt %0\n\tfstp %%st(0)"
               : "=m"(result)
               : "m"(a), "m"(b)
               : "st", "st(1)");
  return result;
}

Extended X87Divide(Extended a, Extended b) {
  Extended result;
  asm volatile("fldt %2\n\tfldt %1\n\tfdiv %%st(1), %%st\n\tfwait\n\tfstpt %0\n\tfstp %%st(0)"
               : "=m"(result)
               : "m"(a), "m"(b)
               : "st", "st(1)");
  return result;
}

Extended X87FloorToWhole(Extended value) {
  const std::uint16_t control_word = X87ControlWord();
  const std::uint16_t round_down =
      static_cast<std::uint16_t>((control_word & ~kRoundingControlMask) | kRoundDown);
  Extended result;
  asm volatile("fldcw %2\n\tfldt %1\n\tfrndint\n\tfldcw %3\n\tfwait\n\tfstpt %0"
               : "=m"(result)
               : "m"(value), "m"(round_down), "m"(control_word)
               : "st");
  return result;
}

int X87Compare(Extended a, Extended b) {
  // The flags are read inside the asm: clang 14 lets other code clobber them
  // between two flag outputs.
  std::uint8_t below;
  std::uint8_t equal;
  asm volatile(
      "fldt %3\n\tfldt %2\n\tfcomip %%st(1), %%st\n\tsetb %0\n\tsete %1\n\tfstp "
      "%%st(0)\n\tfwait"
      : "=qm"(below), "=qm"(equal)
      : "m"(a), "m"(b)
      : "st", "st(1)", "cc");
  if (equal != 0) return 0;
  return below != 0 ? -1 : 1;
}

#endif
